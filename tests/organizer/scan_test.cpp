/*
 * Checks the scan of a source file: the lines and procedures it counts, where each procedure's
 * bytes lie, whether they need rewriting, and the error for a procedure that is never ended. These
 * tests hand their text to ScanText, which scans it from a scratch file. The tests of sort keys
 * and of the summary line call their functions directly.
 */
#include "organizer/scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "organizer/errors.h"
#include "tests/organizer/organizer_test_support.h"

namespace bastidy {
namespace {

using testing::TempDir;
using testing::Text;
using testing::WriteFile;

// The scratch directory is removed on return, so nothing a test reads from the scan may still need
// the file.
SourceScan ScanText(const std::string& bytes) {
  TempDir dir;
  WriteFile(dir.Path("s.bas"), bytes);
  return ScanSource(dir.Path("s.bas"));
}

struct CountCase {
  std::string name;
  std::string bytes;
  int64_t lines;
  int64_t procedures;
};

class ScanCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(ScanCountTest, CountsNonEmptyLinesAndTopLevelProcedures) {
  SourceScan scan = ScanText(GetParam().bytes);
  EXPECT_EQ(scan.lineCount, GetParam().lines);
  EXPECT_EQ(scan.procedureCount, GetParam().procedures);
}

// Empty lines are not counted but lines of blanks are, so " \r\n\t\r\n\r\n" gives 2. The END SUB
// within "SUB A: END SUB" does not close the body; the third line does, hence 3 lines and one
// procedure.
INSTANTIATE_TEST_SUITE_P(
    Sources, ScanCountTest,
    ::testing::Values(
        CountCase{"OnlyEmptyLines", "\r\n\r\n\r\n", 0, 0},
        CountCase{"BlankLinesCount", " \r\n\t\r\n\r\n", 2, 0},
        CountCase{"HeaderCountsAsLine", Text({"SUB A", "END SUB"}), 2, 1},
        CountCase{"LastLineWithoutEnd", "SUB A\r\nEND SUB", 2, 1},
        CountCase{"TwoEmptyLastLines", "X\r\n\r\n", 1, 0},
        CountCase{"AfterCtrlZNotRead", "X\r\n\x1ASUB A\r\n", 1, 0},
        CountCase{"EqualHeadersBothCount", Text({"SUB A", "END SUB", "SUB A", "END SUB"}), 4, 2},
        // A header line inside a body belongs to that body.
        CountCase{"HeaderLineInsideBody",
                  Text({"FUNCTION F", "FUNCTION = 5", "x = 1", "END FUNCTION"}), 4, 1},
        CountCase{"HeaderLineEndsNothing", Text({"SUB A: END SUB", "x", "END SUB"}), 3, 1},
        CountCase{"UnixFile", "SUB B\nEND SUB\nSUB A\nEND SUB\n", 4, 2}),
    [](const auto& info) { return info.param.name; });

TEST(ScanSourceTest, RecordsWhereEachProcedureLies) {
  std::string text = Text({"X", "SUB B", "body", "END SUB", "", "FUNCTION A", "END FUNCTION"});
  SourceScan scan = ScanText(text);
  ASSERT_EQ(scan.procedures.size(), 2u);
  const Procedure& b = scan.procedures[0];
  const Procedure& a = scan.procedures[1];
  EXPECT_EQ(b.HeaderLine(), "SUB B");
  EXPECT_EQ(b.lines, "SUB B\r\nbody\r\nEND SUB\r\n");
  // "X\r\n" fills bytes 0 to 2, so B starts at 3. The subtraction makes sense because lines points
  // into scan.text and is no copy.
  EXPECT_EQ(b.lines.data() - scan.text.data(), 3);
  EXPECT_EQ(a.HeaderLine(), "FUNCTION A");
  EXPECT_EQ(a.lines, "FUNCTION A\r\nEND FUNCTION\r\n");
}

// A bare CR as a line end, or a missing last line end, makes verbatim false; a bare LF, even among
// CR LF ends, leaves it true.
TEST(ScanSourceTest, MarksProceduresWhoseBytesNeedRewriting) {
  struct Case {
    std::string text;
    bool verbatim;
  };
  for (const Case& c : {Case{"SUB A\r\nx\ny\r\nEND SUB\r\n", true},
                        Case{"SUB A\rEND SUB\r\n", false}, Case{"SUB A\r\nEND SUB", false},
                        Case{"SUB A\nEND SUB\n", true}, Case{"SUB A\nEND SUB", false},
                        // Only the procedure's own line ends count.
                        Case{"X\rSUB A\r\nEND SUB\r\nY", true}}) {
    SourceScan scan = ScanText(c.text);
    ASSERT_EQ(scan.procedures.size(), 1u);
    EXPECT_EQ(scan.procedures[0].verbatim, c.verbatim) << ::testing::PrintToString(c.text);
  }
}

TEST(ScanSourceTest, ProcedureWithoutEndIs62WithItsLine) {
  struct Case {
    std::string text;
    std::string explanation;
  };
  for (const Case& c : {Case{Text({"X", "", "SUB Open", "x = 1"}), "line 3: SUB without END SUB"},
                        Case{Text({"SUB A", "END SUB", "function f", "' END FUNCTION"}),
                             "line 3: FUNCTION without END FUNCTION"}}) {
    try {
      ScanText(c.text);
      FAIL() << c.text;
    } catch (const BasicError& error) {
      EXPECT_EQ(error.Number(), kReadPastEnd);
      EXPECT_EQ(error.Explanation(), c.explanation);
    }
  }
}

// 11 and 13 are the lengths of the header texts. A key drops the keyword and the blank after it
// and is in small letters, but keeps "(x)" and "%".
TEST(DeriveSortKeysTest, KeysFollowTheHeaderLines) {
  std::vector<Procedure> headerLines{{"SUB Foo (x)", 11, true}, {"FUNCTION Bar%", 13, true}};
  EXPECT_EQ(DeriveSortKeys(headerLines), (std::vector<std::string>{"foo (x)", "bar%"}));
}

// The line count leads with a blank or a minus sign. 5000000000 does not fit in 32 bits.
TEST(SummaryTextTest, GivesSignPositionAndFullDigits) {
  EXPECT_EQ(SummaryText(120, 7), " 120 lines and 7 Subs/Functions Found.");
  EXPECT_EQ(SummaryText(0, 0), " 0 lines and 0 Subs/Functions Found.");
  EXPECT_EQ(SummaryText(-3, 40000), "-3 lines and 40000 Subs/Functions Found.");
  EXPECT_EQ(SummaryText(5000000000, 70000), " 5000000000 lines and 70000 Subs/Functions Found.");
}

}  // namespace
}  // namespace bastidy
