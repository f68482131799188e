/*
 * Tests the rules that decide, from one line of text, where a procedure starts and ends, what key
 * it sorts by, and which lines are comments or dividers. Most tests walk a table of lines with the
 * expected answers. CodePart is the plain form of the end rule: it drops quoted text, cuts at the
 * first comment and lower-cases the rest. The generated test uses it as the yardstick for the
 * faster IsProcedureEnd.
 */
#include "engine/rules/line_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace bastidy {
namespace {

// The key is compared only when header is true; the other cases leave it empty.
struct HeaderCase {
  std::string line;
  bool header;
  std::string key;
};

class HeaderLineTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderLineTest, DecidesHeaderAndKey) {
  const HeaderCase& c = GetParam();
  EXPECT_EQ(IsHeaderLine(c.line), c.header) << c.line;
  if (c.header) {
    EXPECT_EQ(SortKeyOf(c.line), c.key) << c.line;
  }
}

// A header needs its keyword at the very start and one blank after it, nothing more, so even
// "FUNCTION = 5" counts. The key is the rest of the line in lower case, with further blanks kept:
// "Sub  Main (x%)" gives " main (x%)", and "SUB " gives an empty key.
INSTANTIATE_TEST_SUITE_P(
    Lines, HeaderLineTest,
    ::testing::Values(
        HeaderCase{"SUB Main", true, "main"}, HeaderCase{"Sub  Main (x%)", true, " main (x%)"},
        HeaderCase{"FUNCTION Area# (r#) STATIC", true, "area# (r#) static"},
        HeaderCase{"fUnCtIoN x", true, "x"}, HeaderCase{"SUB ", true, ""},
        HeaderCase{"SUB \x8E\x99", true, "\x84\x94"}, HeaderCase{"  SUB Main", false, ""},
        HeaderCase{"SUB\tMain", false, ""}, HeaderCase{"SUB", false, ""},
        HeaderCase{"FUNCTION", false, ""}, HeaderCase{"SUBTOTAL = 0", false, ""},
        HeaderCase{"DECLARE SUB Main ()", false, ""}, HeaderCase{"FUNCTION = 5", true, "= 5"},
        HeaderCase{"", false, ""},
        // The procedure forms of PowerBASIC for Windows: the key is
        // what follows the whole keyword.
        HeaderCase{"CALLBACK FUNCTION DlgProc", true, "dlgproc"},
        HeaderCase{"Thread Function Worker (BYVAL x AS LONG) AS LONG", true,
                   "worker (byval x as long) as long"},
        HeaderCase{"FASTPROC Quick", true, "quick"}, HeaderCase{"fastproc  Quick", true, " quick"},
        HeaderCase{"CALLBACK  FUNCTION DlgProc", false, ""},
        HeaderCase{"CALLBACK\tFUNCTION DlgProc", false, ""},
        HeaderCase{"CALLBACK FUNCTION", false, ""}, HeaderCase{"CALLBACK SUB x", false, ""},
        HeaderCase{"THREAD x", false, ""}, HeaderCase{"FASTPROCS x", false, ""},
        HeaderCase{" FASTPROC Quick", false, ""}, HeaderCase{"CALL Thread", false, ""},
        HeaderCase{"TYPE x", false, ""}));

TEST(HeaderKeywordTest, NamesTheWholeKeywordAndItsEndText) {
  struct Case {
    std::string line, keyword, end;
  };
  // The keyword comes back in capitals however the line spells it. The CALLBACK and THREAD forms
  // close with a plain END FUNCTION, while FASTPROC has an end text of its own.
  const Case cases[] = {{"sub A", "SUB", "END SUB"},
                        {"Function A", "FUNCTION", "END FUNCTION"},
                        {"callback function A", "CALLBACK FUNCTION", "END FUNCTION"},
                        {"THREAD FUNCTION A", "THREAD FUNCTION", "END FUNCTION"},
                        {"FastProc A", "FASTPROC", "END FASTPROC"}};
  for (const Case& c : cases) {
    EXPECT_EQ(HeaderKeyword(c.line), c.keyword) << c.line;
    EXPECT_EQ(EndTextOf(c.line), c.end) << c.line;
  }
}

struct EndCase {
  std::string line;
  bool end;
};

class ProcedureEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProcedureEndTest, FindsEndTextOnlyInCode) {
  EXPECT_EQ(IsProcedureEnd(GetParam().line), GetParam().end) << GetParam().line;
}

// A line with quotes is unquoted on the stack up to a length, and in a
// string beyond it.
TEST_P(ProcedureEndTest, AnswersAlikeForLongLines) {
  // Blanks in front can neither form nor break an end text, so each case keeps its expected answer
  // at every length.
  for (size_t blanks : {1000, 1030, 5000}) {
    const std::string line = std::string(blanks, ' ') + GetParam().line;
    EXPECT_EQ(IsProcedureEnd(line), GetParam().end)
        << blanks << " blanks, then " << GetParam().line;
  }
}

// The end text is sought as a bare substring with exactly one blank inside, not as whole words:
// "legend subtotal" contains "end sub" and counts, "END  SUB" does not. A comment starts at any
// "rem" in the code, so "theorem = 1: END SUB" is cut before its end text.
INSTANTIATE_TEST_SUITE_P(
    Lines, ProcedureEndTest,
    ::testing::Values(EndCase{"END SUB", true}, EndCase{"  End Function", true},
                      EndCase{"x = 1: END SUB", true}, EndCase{"END SUB ' done", true},
                      EndCase{"END FUNCTIONS", true}, EndCase{"PRINT legend subtotal", true},
                      EndCase{"EXIT SUB", false}, EndCase{"END  SUB", false},
                      EndCase{"END\tSUB", false}, EndCase{"' END SUB", false},
                      EndCase{"REM END SUB", false}, EndCase{"PRINT \"END SUB\"", false},
                      EndCase{"PRINT \"x\": END SUB", true},
                      EndCase{"PRINT \"unclosed: END SUB", false},
                      EndCase{"theorem = 1: END SUB", false},
                      // Quoted text taken out joins what stood around it.
                      EndCase{"PRINT EN\"x\"D SUB", true}, EndCase{"END \"x\"SUB", true},
                      EndCase{"x = 1 ' END SUB", false}, EndCase{"x = 1 rem END SUB", false},
                      EndCase{"END SUB rem", true}, EndCase{"END", false}, EndCase{"", false},
                      EndCase{"a$ = \"'\": END FUNCTION", true}, EndCase{"END FASTPROC", true},
                      EndCase{"  end fastproc ' x", true}, EndCase{"END FAST", false},
                      EndCase{"' END FASTPROC", false}, EndCase{"PRINT \"END FASTPROC\"", false}));

TEST(CodePartTest, DropsQuotedTextAndCutsAtTheFirstComment) {
  EXPECT_EQ(CodePart("PRINT \"Hi\"; X ' note"), "print ; x ");
  EXPECT_EQ(CodePart("A = 1 REM x ' y"), "a = 1 ");
  EXPECT_EQ(CodePart("PRINT \"open"), "print ");
  // "rem" cuts even inside a word, which leaves "theo". In the next case the quoted apostrophe is
  // dropped with its quotes and so starts no comment.
  EXPECT_EQ(CodePart("theorem = 1"), "theo");
  EXPECT_EQ(CodePart("A\"'\"B"), "ab");
}

TEST(LowerCaseTest, MapsAsciiAndTheSevenCodePageCapitals) {
  EXPECT_EQ(LowerCase("AZaz09 "), "azaz09 ");
  // The distances differ, +7 from 80 to 87 but -10 from 8E to 84 in hex, so no single offset can
  // do this mapping.
  EXPECT_EQ(LowerCase("\x80\x8E\x8F\x90\x99\x9A\xA5"), "\x87\x84\x86\x82\x94\x81\xA4");
  // Æ has no twin in the table and stays.
  EXPECT_EQ(LowerCase("\x92"), "\x92");
}

TEST(DividerLineTest, MatchesOnlyTheExactLine) {
  std::string divider(DividerLine);
  // The checks below rely on this length: cutting to 78 characters must take off exactly one.
  ASSERT_EQ(divider.size(), 79u);
  EXPECT_TRUE(IsDividerLine(divider));
  EXPECT_FALSE(IsDividerLine(divider + " "));
  EXPECT_FALSE(IsDividerLine(divider.substr(0, 78)));
  EXPECT_FALSE(IsDividerLine(divider + "-"));
}

}  // namespace
}  // namespace bastidy

namespace bastidy {
namespace {

// The end test takes shortcuts; on lines made of the letters and marks that
// matter it must agree with the plain reading of the rule.
TEST(ProcedureEndTest, AgreesWithTheCodePartOnGeneratedLines) {
  // There is no "a" or "p" here, so "end fastproc" can't arise and the expected answer needs to
  // look for two end texts only.
  const std::string alphabet = "EeNnDdSsUuBbFfCcTtIiOoRrMm \"'\t:x";
  // A fixed seed gives the same lines on every run; the unsigned arithmetic below wraps by
  // definition.
  unsigned seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    std::string line;
    for (int length = (seed >> 8) % 24; length > 0; --length) {
      seed = seed * 1103515245u + 12345u;
      line.push_back(alphabet[(seed >> 16) % alphabet.size()]);
    }
    seed = seed * 1103515245u + 12345u;
    // Random letters seldom spell a whole end text, so one is put in whenever the seed divides by
    // three. It may land at any place, the very end included, and so also within quotes or behind
    // a comment mark.
    if (seed % 3 == 0)
      line.insert((seed >> 8) % (line.size() + 1), seed % 2 ? "end sub" : "END function");
    std::string code = CodePart(line);
    bool expected =
        code.find("end sub") != std::string::npos || code.find("end function") != std::string::npos;
    ASSERT_EQ(IsProcedureEnd(line), expected) << '"' << line << '"';
  }
}

TEST(OneLineProcedureTest, HeaderEndsItOnlyInCodeAfterAColon) {
  struct Case {
    std::string line;
    bool ends;
  };
  // The colon is what tells a body on the header line from a name: "SUB Legend subtotal" contains
  // "end sub" but stays open.
  const Case cases[] = {
      {"SUB Beep1: BEEP: END SUB", true},
      {"FUNCTION Two%: Two% = 2: END FUNCTION", true},
      {"sub a:end sub", true},
      {"SUB A", false},
      {"SUB A ' : END SUB", false},
      {"SUB A: PRINT \"END SUB\"", false},
      {"SUB A: REM END SUB", false},
      {"SUB Legend subtotal", false},  // no ":" before the end text
      {"SUB A: EXIT SUB", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HeaderEndsProcedure(c.line), c.ends) << c.line;
}

TEST(CommentLineTest, OnlyPlainCommentsBelongToACommentBlock) {
  struct Case {
    std::string line;
    bool comment;
  };
  // Here REM must be a whole word, unlike in the end test, so "REMARK = 1" is code. A metacommand
  // behind the comment mark is no plain comment, with or without blanks between.
  const Case cases[] = {
      {"' Draws the frame", true},
      {"'", true},
      {"  '*** boxed ***", true},
      {"REM counts the lines", true},
      {"rem", true},
      {"\tREM\tx", true},
      {"'$DYNAMIC", false},
      {"' $INCLUDE: 'x.bi'", false},
      {"REM $STATIC", false},
      {std::string(DividerLine), false},
      {"REMARK = 1", false},
      {"PRINT 1 ' trailing", false},
      {"", false},
      {"   ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCommentLine(c.line), c.comment) << c.line;
}

}  // namespace
}  // namespace bastidy
