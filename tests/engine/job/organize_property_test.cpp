// Properties of organizing, over generated sources: nothing is lost or
// doubled, procedures come out whole and in key order (with their comment
// blocks when those are kept), conditional blocks that hold procedures stay
// whole where they stand, the main section keeps its order, repeated type
// defaults never refuse a file, an unclosed block always does, and a re-run
// changes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/diff/text_compare.h"
#include "engine/rules/conditional_lines.h"
#include "engine/rules/default_statements.h"
#include "engine/rules/line_rules.h"
#include "engine/rules/setting_statements.h"
#include "engine/scan/scan.h"
#include "engine/sort/ordering.h"
#include "tests/support/organizer_test_support.h"
#include "text/errors.h"

namespace bastidy {
namespace {

using Lines = std::vector<std::string>;
using testing::Organize;
using testing::Outcome;

struct Split {
  Lines mainSection;              // lines outside moved procedures, in order
  std::vector<Lines> blocks;      // each moved procedure, header (or comments) to end line
  std::vector<Lines> keptBlocks;  // conditional blocks that hold procedures
  bool unclosed = false;          // a conditional or declaration block is open at the end
};

// Index of the end line of the procedure whose header is lines[i].
size_t EndOf(const Lines& lines, size_t i) {
  if (HeaderEndsProcedure(lines[i])) return i;
  while (!IsProcedureEnd(lines[++i])) {
  }
  return i;
}

// A plain reading of the rules, line by line, to check the organizer by.
Split SplitSource(const Lines& lines, bool keepComments) {
  Split split;
  int depth = 0;
  size_t blockStart = 0;
  bool blockHoldsProcedure = false;
  bool declaring = false;  // inside a library declaration block
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (const DeclarationLine declaration = DeclarationLineOf(line);
        declaration != DeclarationLine::kNone) {
      declaring = declaration == DeclarationLine::kOpen;
    }
    if (!declaring && IsHeaderLine(line)) {
      const size_t end = EndOf(lines, i);
      Lines procedure(lines.begin() + i, lines.begin() + end + 1);
      if (depth > 0) {
        blockHoldsProcedure = true;
        split.mainSection.insert(split.mainSection.end(), procedure.begin(), procedure.end());
      } else {
        Lines block;
        // The comment lines directly above were taken as main-section lines.
        size_t comments = 0;
        while (keepComments && comments < i && IsCommentLine(lines[i - comments - 1])) ++comments;
        block.assign(split.mainSection.end() - comments, split.mainSection.end());
        split.mainSection.resize(split.mainSection.size() - comments);
        block.insert(block.end(), procedure.begin(), procedure.end());
        split.blocks.push_back(block);
      }
      i = end;
      continue;
    }
    const ConditionalLine kind = ConditionalLineOf(line);
    if (kind == ConditionalLine::kOpen && depth++ == 0) {
      blockStart = split.mainSection.size();
      blockHoldsProcedure = false;
    }
    split.mainSection.push_back(line);
    if (kind == ConditionalLine::kClose && depth > 0 && --depth == 0 && blockHoldsProcedure) {
      split.keptBlocks.emplace_back(split.mainSection.begin() + blockStart,
                                    split.mainSection.end());
    }
  }
  split.unclosed = depth > 0 || declaring;
  return split;
}

// What the program means, as far as organizing may touch it: for each
// procedure (its lines), the default types and settings in effect at its
// header line ($LET only where its body holds a conditional line), as a
// multiset; and the DATA lines in the order READ meets them. Lines are
// read top to bottom, as BASIC reads them.
struct Meaning {
  std::vector<std::pair<Lines, std::string>> procedures;
  Lines data;
  bool operator==(const Meaning&) const = default;
};

Meaning MeaningOf(const Lines& lines) {
  Meaning meaning;
  std::map<std::string, std::string> state;
  auto apply = [&](const std::string& line) {
    ForEachDefaultStatement(line, [&](const DefaultStatement& statement) {
      for (int slot = 0; slot < kSlotCount; ++slot) {
        if ((statement.slots >> slot & 1) != 0)
          state["slot " + std::to_string(slot)] = statement.value;
      }
    });
    ForEachSettingStatement(line, [&](const SettingStatement& statement) {
      // The generated $SEGMENT lines differ from each other.
      state[statement.key] = statement.kind == SettingKind::kSegment ? line : statement.value;
    });
    if (HoldsDataStatement(line)) meaning.data.push_back(line);
  };
  auto stateText = [&](bool conditionalBody) {
    std::string text;
    for (const auto& [key, value] : state) {
      // What holds before any statement.
      if ((key == "OPTION BASE" && value == "0") || (key == "$CHECKING" && value == "on") ||
          (key.starts_with("slot ") && value == (key == "slot 26" ? "static" : "single"))) {
        continue;
      }
      if (key.starts_with("$LET") && !conditionalBody) continue;
      text += key + "=" + value + ";";
    }
    return text;
  };
  bool declaring = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (const DeclarationLine declaration = DeclarationLineOf(line);
        declaration != DeclarationLine::kNone) {
      declaring = declaration == DeclarationLine::kOpen;
    }
    if (declaring || !IsHeaderLine(line)) {
      apply(line);
      continue;
    }
    const size_t end = EndOf(lines, i);
    Lines procedure(lines.begin() + i, lines.begin() + end + 1);
    const bool conditionalBody = std::any_of(
        procedure.begin() + 1, procedure.end(),
        [](const std::string& body) { return ConditionalLineOf(body) != ConditionalLine::kNone; });
    meaning.procedures.push_back({procedure, stateText(conditionalBody)});
    for (const std::string& body : procedure) apply(body);
    i = end;
  }
  std::sort(meaning.procedures.begin(), meaning.procedures.end());
  return meaning;
}

// What organizing by the rules would write, without the empty lines and
// dividers: the main section, then the procedures in key order.
Lines PlainlyOrganized(const Split& split) {
  std::vector<Lines> blocks = split.blocks;
  auto headerOf = [](const Lines& block) {
    return *std::find_if(block.begin(), block.end(), IsHeaderLine);
  };
  std::stable_sort(blocks.begin(), blocks.end(), [&](const Lines& a, const Lines& b) {
    return KeyOrder(SortKeyOf(headerOf(a)), SortKeyOf(headerOf(b))) == Order::kBefore;
  });
  Lines lines = split.mainSection;
  for (const Lines& block : blocks) lines.insert(lines.end(), block.begin(), block.end());
  return lines;
}

Lines Significant(const Lines& lines) {
  Lines kept;
  for (const std::string& line : lines) {
    if (!line.empty() && !IsDividerLine(line)) kept.push_back(line);
  }
  return kept;
}

Lines SplitLines(const std::string& text, const std::string& lineEnd) {
  Lines lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(lineEnd, start);
    lines.push_back(text.substr(start, end - start));
    start = end + lineEnd.size();
  }
  return lines;
}

class SourceGenerator {
 public:
  explicit SourceGenerator(unsigned seed) : random_(seed) {}

  Lines Generate() {
    Lines lines;
    // Now and then a source with settings and DATA, which may refuse.
    settings_ = Pick(0, 3) == 0;
    AddItems(lines, Pick(0, 30), 0);
    // Type defaults agree for every procedure when the same ones stand
    // above the first procedure too.
    if (std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
          return line.find("DEFINT") != std::string::npos || line == "'$DYNAMIC";
        })) {
      lines.insert(lines.begin(), {"DEFINT A-Z", "'$DYNAMIC"});
    }
    return lines;
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::string Pick(const Lines& choices) {
    return choices[Pick(0, static_cast<int>(choices.size()) - 1)];
  }

  void AddItems(Lines& lines, int items, int depth) {
    for (; items > 0; --items) {
      const int kind = Pick(0, 9);
      if (kind < 3) {
        AddProcedure(lines);
      } else if (kind == 3 && depth < 2) {
        AddBlock(lines, depth);
      } else if (kind == 5 && Pick(0, 3) == 0) {
        AddDeclarations(lines);
      } else if (kind == 6 && settings_) {
        lines.push_back(Setting(kMainSettings));
      } else if (kind == 4) {
        // A comment block, perhaps right above a procedure.
        for (int n = Pick(1, 3); n > 0; --n) lines.push_back(Pick(kComments));
        if (Pick(0, 1) == 0) AddProcedure(lines);
      } else {
        lines.push_back(Pick(kMainLines));
      }
    }
  }

  void AddBlock(Lines& lines, int depth) {
    const bool dollar = Pick(0, 1) == 0;
    lines.push_back(dollar ? Pick({"$IF WIN THEN", "  $if x = 1 then"})
                           : Pick({"#IFDEF GUARD", "#IF 1", "#ifndef X"}));
    AddItems(lines, Pick(0, 4), depth + 1);
    if (Pick(0, 2) == 0) {
      lines.push_back(dollar ? Pick({"$ELSE", "$ELSEIF LINUX THEN"}) : "#ELSE");
      AddItems(lines, Pick(0, 3), depth + 1);
    }
    lines.push_back(dollar ? Pick({"$END IF", "$ENDIF", "$end  if"}) : "#ENDIF");
  }

  // A library declaration block, unindented; its SUB and FUNCTION lines
  // have no bodies.
  void AddDeclarations(Lines& lines) {
    lines.push_back(Pick(
        {"DECLARE LIBRARY \"k\"", "DECLARE DYNAMIC LIBRARY \"u\"", "declare customtype library"}));
    for (int n = Pick(0, 3); n > 0; --n) {
      lines.push_back(Pick({"SUB Omega (BYVAL x AS LONG)", "FUNCTION Alpha& ()", "  SUB Beta"}));
    }
    lines.push_back(Pick({"END DECLARE", "  end declare"}));
  }

  // A setting or DATA line; each DATA and $SEGMENT line differs from the
  // others.
  std::string Setting(const Lines& choices) {
    std::string line = Pick(choices);
    if (line.ends_with("DATA") || line.ends_with("$SEGMENT")) {
      line += " ' " + std::to_string(++numbered_);
    }
    return line;
  }

  void AddProcedure(Lines& lines) {
    const int form = Pick(0, 5);
    bool isSub = form < 3;
    const bool fast = form == 5;
    const std::string keyword = isSub       ? Pick({"SUB ", "Sub ", "sub "})
                                : fast      ? Pick({"FASTPROC ", "FastProc "})
                                : form == 4 ? Pick({"CALLBACK FUNCTION ", "Thread Function "})
                                            : Pick({"FUNCTION ", "Function "});
    if (Pick(0, 6) == 0) {
      lines.push_back(keyword + Pick(kNames) +
                      (isSub  ? ": BEEP: END SUB"
                       : fast ? ": x = 1: END FASTPROC"
                              : ": x = 1: END FUNCTION"));
      return;
    }
    lines.push_back(keyword + Pick(kNames));
    for (int body = Pick(0, 5); body > 0; --body) {
      lines.push_back(settings_ && Pick(0, 2) == 0 ? Setting(kBodySettings) : Pick(kBodyLines));
    }
    lines.push_back(Pick(isSub  ? Lines{"END SUB", "  end sub ' x", "x = 1: END SUB"}
                         : fast ? Lines{"END FASTPROC", "  End FastProc"}
                                : Lines{"END FUNCTION", "End Function"}));
  }

  std::mt19937 random_;
  bool settings_ = false;
  int numbered_ = 0;
  const Lines kMainSettings{"OPTION BASE 1", "Option Base 0",       "$CHECKING:OFF", "$CHECKING:ON",
                            "$LET X = 1",    "$LET X = 2",          "DATA",          "10 DATA",
                            "$SEGMENT",      "defExt = RTRIM$(x$)", "DefLng = 5"};
  const Lines kBodySettings{"  DATA",     "$CHECKING:OFF",   "$CHECKING:ON",
                            "$LET X = 2", "  OPTION BASE 1", "  READ a: DATA"};
  const Lines kNames{"Alpha", "alpha", "Beta (x%)", "Beta(x%)", "Gamma", "Zeta", "Alpha"};
  const Lines kMainLines{"",
                         "",
                         " ",
                         "CLS",
                         "PRINT 1",
                         "DECLARE SUB Alpha ()",
                         std::string(DividerLine),
                         "' END SUB in a comment",
                         "x = 2",
                         "DEFINT A-Z",
                         "CLS: DEFINT A-Z",
                         "'$DYNAMIC",
                         "$END IF"};
  const Lines kComments{"' describes the next one", "REM boxed", "'*****", "'$INCLUDE: 'x.bi'",
                        std::string(DividerLine)};
  const Lines kBodyLines{"",
                         "  PRINT \"END SUB\"",
                         "FUNCTION = 5",
                         "SUB Inner",
                         std::string(DividerLine),
                         "  x = x + 1",
                         "  REM END FUNCTION",
                         "  y$ = \"a\" + \"b\"",
                         "  DEFINT A-Z",
                         "$IF X THEN",
                         "#ENDIF",
                         "' a comment in a body"};
};

TEST(OrganizePropertyTest, GeneratedSourcesKeepEveryLineAndReRunCleanly) {
  int organizedSources = 0;
  int withKeptBlocks = 0;
  int withMovedComments = 0;
  int refusedSources = 0;
  for (unsigned seed = 1; seed <= 600; ++seed) {
    SourceGenerator generator(seed);
    Lines source = generator.Generate();
    const std::string lineEnd = seed % 3 == 0 ? "\n" : "\r\n";
    OrganizeOptions options;
    options.useDividers = seed % 2 == 0;
    options.keepComments = seed % 4 < 2;
    const bool mark = seed % 5 == 0;
    // Now and then a block left open at the end.
    if (seed % 9 == 0) source.push_back("$IF NEVER THEN");
    SCOPED_TRACE("seed " + std::to_string(seed));

    Split before = SplitSource(source, options.keepComments);
    const std::string markBytes = mark ? std::string(ByteOrderMark) : "";
    Outcome first = Organize(markBytes + testing::Text(source, lineEnd), options);
    if (before.unclosed) {
      EXPECT_EQ(first.error, kReadPastEnd);
      EXPECT_TRUE(first.refusal);
      EXPECT_EQ(first.text, "");
      continue;
    }
    if (first.error == kTypeMismatch) {
      // Refused for a default type, setting or DATA: organizing by the
      // rules would change what the program means.
      ++refusedSources;
      EXPECT_TRUE(first.refusal);
      EXPECT_EQ(first.text, "");
      EXPECT_NE(MeaningOf(PlainlyOrganized(before)), MeaningOf(source)) << first.explanation;
      continue;
    }
    ASSERT_EQ(first.error, 0) << first.explanation;
    if (before.blocks.empty()) {
      // Nothing to move: the text passes through unchanged.
      EXPECT_EQ(first.text, markBytes + testing::Text(source, lineEnd));
      continue;
    }
    ++organizedSources;
    withKeptBlocks += !before.keptBlocks.empty();
    withMovedComments += std::any_of(before.blocks.begin(), before.blocks.end(),
                                     [](const Lines& b) { return !IsHeaderLine(b[0]); });
    ASSERT_EQ(first.text.substr(0, markBytes.size()), markBytes);
    const std::string organized = first.text.substr(markBytes.size());
    Lines output = SplitLines(organized, lineEnd);
    EXPECT_EQ(MeaningOf(output), MeaningOf(source));

    // After the main section come the procedures, each behind an empty line
    // (and a divider when asked for), whole, each once, in key order. The
    // first one goes without its empty line when the main section is empty
    // or already ends in one.
    size_t tailLength = 0;
    for (const Lines& block : before.blocks) tailLength += 1 + options.useDividers + block.size();
    ASSERT_GE(output.size() + 1, tailLength);
    size_t mainLength = output.size() + 1 - tailLength;
    const bool firstWithoutEmptyLine = mainLength == 0 || output[mainLength - 1].empty();
    if (!firstWithoutEmptyLine) {
      ASSERT_GE(output.size(), tailLength);
      --mainLength;
    }
    std::vector<Lines> actualBlocks;
    for (size_t i = mainLength; i < output.size();) {
      if (i != mainLength || !firstWithoutEmptyLine) {
        EXPECT_EQ(output[i++], "");
      }
      if (options.useDividers) {
        EXPECT_EQ(output[i++], std::string(DividerLine));
      }
      size_t header = i;
      while (header < output.size() && !IsHeaderLine(output[header])) ++header;
      ASSERT_LT(header, output.size());
      const size_t end = EndOf(output, header);
      actualBlocks.emplace_back(output.begin() + i, output.begin() + end + 1);
      i = end + 1;
    }
    std::vector<Lines> expectedBlocks = before.blocks;
    std::sort(expectedBlocks.begin(), expectedBlocks.end());
    std::vector<Lines> sortedActual = actualBlocks;
    std::sort(sortedActual.begin(), sortedActual.end());
    EXPECT_EQ(sortedActual, expectedBlocks);
    auto headerOf = [](const Lines& block) {
      return *std::find_if(block.begin(), block.end(), IsHeaderLine);
    };
    for (size_t i = 0; i + 1 < actualBlocks.size(); ++i) {
      EXPECT_NE(
          KeyOrder(SortKeyOf(headerOf(actualBlocks[i])), SortKeyOf(headerOf(actualBlocks[i + 1]))),
          Order::kAfter);
    }
    // The main section keeps its lines in order, and every block that holds
    // procedures stands in it unchanged.
    const Lines mainSection(output.begin(), output.begin() + mainLength);
    EXPECT_EQ(Significant(mainSection), Significant(before.mainSection));
    for (const Lines& kept : before.keptBlocks) {
      EXPECT_NE(std::search(mainSection.begin(), mainSection.end(), kept.begin(), kept.end()),
                mainSection.end());
    }

    // Organizing the result again changes nothing.
    Outcome again = Organize(first.text, options);
    ASSERT_EQ(again.error, 0);
    EXPECT_EQ(again.text, first.text);
  }
  // The generator reaches the cases it is meant to.
  EXPECT_GT(organizedSources, 300);
  EXPECT_GT(withKeptBlocks, 50);
  EXPECT_GT(withMovedComments, 50);
  EXPECT_GT(refusedSources, 20);
}

// What --check said before it compared on the fly: the organized text
// written to a file, then compared with the source as a whole.
bool OrganizedByWrittenText(const std::string& source, const OrganizeOptions& options) {
  testing::ScratchDir dir;
  testing::WriteFile(dir.Path("in.bas"), source);
  const int fd = ::open(dir.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  WriteOrganizedText(dir.Path("in.bas"), options, fd, "out");
  ::close(fd);
  return source == testing::ReadFile(dir.Path("out"));
}

bool OrganizedOnTheFly(const std::string& source, const OrganizeOptions& options) {
  testing::ScratchDir dir;
  testing::WriteFile(dir.Path("in.bas"), source);
  return SourceIsOrganized(dir.Path("in.bas"), options);
}

std::string OrganizedWith(const std::string& source, const OrganizeOptions& options) {
  testing::ScratchDir dir;
  testing::WriteFile(dir.Path("in.bas"), source);
  const int fd = ::open(dir.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  WriteOrganizedText(dir.Path("in.bas"), options, fd, "out");
  ::close(fd);
  return testing::ReadFile(dir.Path("out"));
}

// A text of `lines` in which every line ends in a line end of its own
// choosing: CR LF, a lone CR or a lone LF, and the last one perhaps in
// none; whatever the reader makes of them, organizing must reach a fixed
// point in one run.
std::string WithMixedLineEnds(const Lines& lines, std::mt19937& random, bool lastEnded) {
  static const char* const kEnds[] = {"\r\n", "\r", "\n"};
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() || lastEnded) text += kEnds[random() % 3];
  }
  return text;
}

// Organizing twice gives the bytes of organizing once, and the check
// agrees: an organized text is organized, and a source is organized exactly
// when organizing it gives its own bytes.
void ExpectFixedPoint(const std::string& source, const OrganizeOptions& options) {
  Outcome first = Organize(source, options);
  if (first.error != 0) return;  // refused, or an unfinished procedure
  Outcome again = Organize(first.text, options);
  ASSERT_EQ(again.error, 0);
  EXPECT_EQ(again.text, first.text) << ::testing::PrintToString(source);
  EXPECT_TRUE(OrganizedOnTheFly(first.text, options)) << ::testing::PrintToString(first.text);
  EXPECT_EQ(OrganizedOnTheFly(source, options), first.text == source)
      << ::testing::PrintToString(source);
}

TEST(OrganizePropertyTest, OneRunReachesAFixedPointWhateverTheLineEnds) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    SourceGenerator generator(seed);
    std::mt19937 random(seed);
    const OrganizeOptions options{.useDividers = seed % 2 == 0, .keepComments = seed % 3 == 0};
    std::string source = WithMixedLineEnds(generator.Generate(), random, seed % 4 != 0);
    if (seed % 5 == 0) source = std::string(ByteOrderMark) + source;
    if (seed % 7 == 0) source += "\x1A tail";
    SCOPED_TRACE("seed " + std::to_string(seed));
    ExpectFixedPoint(source, options);
  }
}

// Hand-made sources at the edges of the rule: the main section empty, ending
// in an empty line or not, a divider where the empty line would go, every
// kind of line end, no last line end, a byte-order mark, an end mark.
TEST(OrganizePropertyTest, HandMadeSourcesReachAFixedPoint) {
  const std::string divider(DividerLine);
  const std::vector<std::string> sources{
      "SUB B\r\nEND SUB\r\nSUB A\r\nEND SUB\r\n",
      "SUB B\nEND SUB\nSUB A\nEND SUB\n",
      "SUB B\rEND SUB\rSUB A\rEND SUB\r",
      "CLS\r\nSUB B\nEND SUB\rSUB A\r\nEND SUB",
      "CLS\r\n\r\nSUB B\r\nEND SUB\r\n\r\nSUB A\r\nEND SUB\r\n",
      "CLS\n\n\nSUB B\nEND SUB\n\nPRINT 1\n",
      "CLS\r\n" + divider + "\r\nSUB B\r\nEND SUB\r\n" + divider + "\r\nSUB A\r\nEND SUB\r\n",
      "\r\n\r\nSUB B\r\nEND SUB\r\nSUB A\r\nEND SUB\r\n",
      std::string(ByteOrderMark) + "SUB B\r\nEND SUB\r\nSUB A\r\nEND SUB\r\n",
      std::string(ByteOrderMark) + "CLS\n\nSUB B\nEND SUB\nSUB A\nEND SUB\n",
      "' about B\r\nSUB B\r\nEND SUB\r\n' about A\r\nSUB A\r\nEND SUB\r\n\x1A\r\n",
      "$IF X THEN\r\nSUB K\r\nEND SUB\r\n\r\n$END IF\r\nSUB A\r\nEND SUB\r\n",
      "$IF X THEN\r\nSUB K\r\nEND SUB\r\n$END IF\r\n\r\nSUB A\r\nEND SUB\r\n",
  };
  for (const std::string& source : sources) {
    for (int choice = 0; choice < 4; ++choice) {
      const OrganizeOptions options{.useDividers = (choice & 1) != 0,
                                    .keepComments = (choice & 2) != 0};
      SCOPED_TRACE(::testing::PrintToString(source) + " choice " + std::to_string(choice));
      ExpectFixedPoint(source, options);
    }
  }
}

// The comparison made while the passes run must give the same answer as
// comparing the written text, on sources, their organized texts and near
// misses of those (the re-run line doubled, moved or missing, the last line
// end cut, text after an end mark, a byte-order mark in front).
TEST(OrganizePropertyTest, CheckOnTheFlyAgreesWithComparingTheWrittenText) {
  int organizedCount = 0;
  int notOrganizedCount = 0;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SourceGenerator generator(seed);
    const std::string lineEnd = seed % 3 == 0 ? "\n" : "\r\n";
    const OrganizeOptions options{.useDividers = seed % 2 == 0, .keepComments = seed % 5 < 2};
    const std::string source = testing::Text(generator.Generate(), lineEnd);
    std::string organized;
    std::string again;
    try {
      organized = OrganizedWith(source, options);
      again = OrganizedWith(organized, options);
    } catch (const BasicError&) {
      continue;  // an unfinished procedure or block, or a refused source
    }
    const std::string mark(ByteOrderMark);
    std::vector<std::string> candidates{source,
                                        organized,
                                        again,
                                        again + lineEnd,
                                        lineEnd + organized,
                                        organized + "\x1A",
                                        organized.substr(0, organized.size() - 1),
                                        mark + organized,
                                        mark + lineEnd + organized};
    const size_t firstProcedure = organized.find(lineEnd + lineEnd);
    if (firstProcedure != std::string::npos) {
      std::string doubled = organized;
      doubled.insert(firstProcedure, lineEnd);
      candidates.push_back(doubled);
      candidates.push_back(organized.substr(0, firstProcedure) +
                           organized.substr(firstProcedure + lineEnd.size()));
    }
    for (size_t k = 0; k < candidates.size(); ++k) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", candidate " + std::to_string(k));
      bool expected = false;
      try {
        expected = OrganizedByWrittenText(candidates[k], options);
      } catch (const BasicError&) {
        EXPECT_THROW(OrganizedOnTheFly(candidates[k], options), BasicError);
        continue;
      }
      EXPECT_EQ(OrganizedOnTheFly(candidates[k], options), expected)
          << ::testing::PrintToString(candidates[k]);
      ++(expected ? organizedCount : notOrganizedCount);
    }
  }
  // Both answers came up often enough for the agreement to mean something.
  EXPECT_GT(organizedCount, 100);
  EXPECT_GT(notOrganizedCount, 100);
}

}  // namespace
}  // namespace bastidy
