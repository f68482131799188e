// Random sources for the tests that hold two walks over the lines against
// each other: procedures of every form (some of one line, some never
// ended), conditional blocks (some never closed), library declaration
// blocks with header-like lines inside (some never closed), default-type
// and setting statements, DATA, lone CRs and LFs among CR LF, LF files, a
// byte-order mark, an end mark, a last line without its line end, now and
// then a line too long.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "text/text_file.h"

namespace bastidy::testing {

class SourceMaker {
 public:
  // The seed fixes the whole sequence, but only for one standard library: the numbers of mt19937
  // are laid down by the standard, the way uniform_int_distribution uses them is not.
  explicit SourceMaker(unsigned seed) : random_(seed) {}

  std::string Make() {
    // Each call starts with no lines but goes on with the same random sequence, so a second call
    // gives another text.
    lines_.clear();
    Items(Pick(0, 25), 0);
    const bool unix = Pick(0, 3) == 0;
    std::string text = Pick(0, 7) == 0 ? "\xEF\xBB\xBF" : "";
    for (size_t i = 0; i < lines_.size(); ++i) {
      text += lines_[i];
      // The draw happens only at the last line, where one text in four stops without a line end.
      if (i + 1 == lines_.size() && Pick(0, 3) == 0) break;  // no line end at the end
      if (unix) {
        text += "\n";
      } else {
        const int end = Pick(0, 19);
        // Of twenty draws one gives a lone CR, one a lone LF and eighteen CR LF.
        text += end == 0 ? "\r" : end == 1 ? "\n" : "\r\n";
      }
    }
    // The procedure behind the mark has no end line, so a walk that read on past the mark would
    // meet an unfinished SUB. Keeping the mark in a literal of its own matters if that text
    // changes: a hex escape takes in every hex digit that follows it, such as the F of FUNCTION.
    if (Pick(0, 9) == 0)
      text +=
          "\x1A"
          "SUB After\r\n";
    return text;
  }

 private:
  // Both bounds can be drawn, so Pick(0, 3) == 0 holds one time in four. low must not exceed high.
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::string Pick(const std::vector<std::string>& choices) {
    // The list must not be empty, as the upper bound would then be -1.
    return choices[Pick(0, static_cast<int>(choices.size()) - 1)];
  }

  void Items(int count, int depth) {
    for (; count > 0; --count) {
      // Kinds 0 to 3 of the twelve make a procedure. A kind whose further condition fails falls
      // through to a plain main line, so each turn adds something, except that a declaration block
      // or procedure may be left open.
      const int kind = Pick(0, 11);
      if (kind < 4) {
        Procedure();
      } else if (kind == 4 && depth < 2) {
        Block(depth);
      } else if (kind == 6 && Pick(0, 2) == 0) {
        Declarations();
      } else if (kind == 5 && Pick(0, 40) == 0) {
        // Half of these lines are exactly as long as allowed and half one byte longer. They are
        // rare, about one item in 492 (12 times 41), because a line too long stops the scan and
        // hides what follows.
        lines_.push_back(std::string(kMaxLineLength, 'x') + (Pick(0, 1) == 0 ? "x" : ""));
      } else {
        lines_.push_back(Pick(kMainLines));
      }
    }
  }

  void Block(int depth) {
    // Drawn once, so that the opening, middle and closing lines belong to the same family, $ or #.
    const bool dollar = Pick(0, 1) == 0;
    lines_.push_back(dollar ? Pick({"$IF WIN THEN", "  $if x = 1 then"})
                            : Pick({"#IFDEF GUARD", "#IF 1", "\t#ifndef X"}));
    Items(Pick(0, 4), depth + 1);
    if (Pick(0, 2) == 0) {
      lines_.push_back(dollar ? "$ELSE" : "#ELSE");
      Items(Pick(0, 3), depth + 1);
    }
    // One block in 26 stays open, and the lines made after it then fall inside it.
    if (Pick(0, 25) != 0) lines_.push_back(dollar ? Pick({"$END IF", "$ENDIF"}) : "#ENDIF");
  }

  // A library declaration block (now and then never closed), whose SUB and
  // FUNCTION lines have no bodies.
  void Declarations() {
    lines_.push_back(
        Pick({"DECLARE LIBRARY \"k\"", "  declare dynamic library", "10 DECLARE STATIC LIBRARY"}));
    for (int n = Pick(0, 3); n > 0; --n) {
      // No end line follows these, so a walk that took one for a procedure's header would run on
      // into the lines behind the block.
      lines_.push_back(Pick({"SUB Alpha (BYVAL x AS LONG)", "FUNCTION Beta& ()", "FASTPROC F"}));
    }
    if (Pick(0, 15) != 0) lines_.push_back(Pick({"END DECLARE", "  End  Declare"}));
  }

  void Procedure() {
    const int form = Pick(0, 5);
    // Forms 0 and 1 are SUBs. The choice also decides the end line further down: the other four
    // forms all close with END FUNCTION.
    const bool sub = form < 2;
    const std::string keyword = sub         ? Pick({"SUB ", "sub "})
                                : form == 2 ? Pick({"FASTPROC ", "CALLBACK FUNCTION "})
                                : form == 3 ? "Thread Function "
                                            : Pick({"FUNCTION ", "Function "});
    // So few names make repeats likely, and "Alpha" and "alpha" differ only in case, so equal sort
    // keys come up as well.
    const std::string name = Pick({"Alpha", "Beta (x%)", "Gamma", "alpha"});
    if (Pick(0, 5) == 0) {
      // The whole procedure is one line, such as "SUB Alpha: BEEP: END SUB", so no body or end
      // line may follow.
      lines_.push_back(keyword + name + (sub ? ": BEEP: END SUB" : ": x = 1: END FUNCTION"));
      return;
    }
    lines_.push_back(keyword + name);
    for (int body = Pick(0, 5); body > 0; --body) lines_.push_back(Pick(kBodyLines));
    // Without its end line, one time in 31, the procedure takes in the items made after it until
    // some end line turns up, or stays open to the end of the text.
    if (Pick(0, 30) != 0) {
      lines_.push_back(sub ? Pick({"END SUB", "  end sub ' x", "x = 1: END SUB"})
                           : Pick({"END FUNCTION", "End Function"}));
    }
  }

  std::mt19937 random_;
  // The lines without their line ends, which Make adds when it joins them.
  std::vector<std::string> lines_;
  // Beside real statements these hold near misses: end words in quotes or comments, closing lines
  // with nothing open, and words that only begin like a keyword, such as "FUNCTIONS" and "defExt".
  const std::vector<std::string> kMainLines{"",
                                            " ",
                                            "CLS",
                                            "PRINT \"END SUB\"",
                                            "x = 1 ' END SUB",
                                            "DECLARE SUB Alpha ()",
                                            "DEFINT A-Z",
                                            "DEFSTR S",
                                            "CLS: DEFLNG L",
                                            "'$DYNAMIC",
                                            "REM $STATIC",
                                            "_DEFINE A-C AS LONG",
                                            "' a comment",
                                            "$END IF",
                                            "#ENDIF",
                                            "FUNCTIONS",
                                            "OPTION BASE 1",
                                            "CLS: option base 0",
                                            "$CHECKING:OFF",
                                            "  $checking:on",
                                            "$LET X = 1",
                                            "$SEGMENT",
                                            "DATA 1, 2",
                                            "Table: DATA 3",
                                            "defExt = RTRIM$(x$)",
                                            "END DECLARE",
                                            "CALL Alpha",
                                            "THREAD x",
                                            "CALLBACK FUNCTION"};
  // Lines that must not end or split the body they stand in, such as "SUB Inner" or an end line in
  // a comment, mixed with settings and block lines that have no partner.
  const std::vector<std::string> kBodyLines{"",
                                            "  PRINT \"END SUB\"",
                                            "FUNCTION = 5",
                                            "SUB Inner",
                                            "  x = x + 1",
                                            "  REM END FUNCTION",
                                            "  en\"x\"d sub",
                                            "  DEFINT A-Z",
                                            "  '$DYNAMIC",
                                            "$IF X THEN",
                                            "#ENDIF",
                                            "END IF",
                                            "  DATA 4",
                                            "$CHECKING:OFF",
                                            "$LET Y = 2",
                                            "  OPTION BASE 1",
                                            "END FASTPROC",
                                            "DECLARE LIBRARY"};
};

}  // namespace bastidy::testing
