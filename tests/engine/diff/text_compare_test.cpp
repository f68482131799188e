// The unified diff behind --diff: hunks, moved blocks, every byte of a line,
// the mark of a missing last line end, colour.
#include "engine/diff/text_compare.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace bastidy {
namespace {

std::string Diff(std::string_view before, std::string_view after, bool color = false) {
  std::ostringstream out;
  bool differs = PrintUnifiedDiff(before, after, DiffPathOf("./a.bas"), color, out);
  EXPECT_EQ(differs, !out.str().empty());
  return out.str();
}

struct DiffCase {
  const char* name;
  std::string before;
  std::string after;
  std::string expected;  // "" for no difference
};

class UnifiedDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(UnifiedDiffTest, PrintsHunksOfLinesWithEveryByte) {
  EXPECT_EQ(Diff(GetParam().before, GetParam().after), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UnifiedDiffTest,
    ::testing::Values(
        DiffCase{"SameText", "A\r\nB\r\n", "A\r\nB\r\n", ""},
        // The CR of a CR LF line is one of its bytes, printed with it.
        DiffCase{"CrLfLines", "X\r\nSUB B\r\nEND SUB\r\n", "X\r\n\r\nSUB B\r\nEND SUB\r\n",
                 "--- a/a.bas\n+++ b/a.bas\n@@ -1,3 +1,4 @@\n X\r\n+\r\n SUB B\r\n END SUB\r\n"},
        DiffCase{"UnixLines", "X\nY\n", "X\nZ\n",
                 "--- a/a.bas\n+++ b/a.bas\n@@ -1,2 +1,2 @@\n X\n-Y\n+Z\n"},
        // Line ends alone that change are a change: the lone CR and the
        // missing last line end are there to be given back.
        DiffCase{"LoneCrAndMissingLastEnd", "A\rB", "A\r\nB\r\n",
                 "--- a/a.bas\n+++ b/a.bas\n@@ -1 +1,2 @@\n-A\rB\n\\ No newline at end of "
                 "file\n+A\r\n+B\r\n"},
        DiffCase{"MissingLastEndOnBothSides", "B\nA", "A\nB",
                 "--- a/a.bas\n+++ b/a.bas\n@@ -1,2 +1,2 @@\n-B\n-A\n\\ No newline at end of "
                 "file\n+A\n+B\n\\ No newline at end of file\n"},
        DiffCase{"EndMarkAndWhatFollows", "A\r\nB\r\n\x1a\r\n", "A\r\nB\r\n",
                 "--- a/a.bas\n+++ b/a.bas\n@@ -1,3 +1,2 @@\n A\r\n B\r\n-\x1a\r\n"},
        // Binary bytes are still compared as text.
        DiffCase{"NulBytes", std::string("A\0\n", 3), std::string("B\0\n", 3),
                 "--- a/a.bas\n+++ b/a.bas\n@@ -1 +1 @@\n-A" + std::string(1, '\0') + "\n+B" +
                     std::string(1, '\0') + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// libgit2's patience diff, which the Windows build has no build of.
// A procedure that moves past another one shows as one block taken out and
// put back whole, not as its lines matched against the other's.
TEST(UnifiedDiffMovesTest, MovedProcedureIsOneBlock) {
  std::string b = "SUB B\nX = 1\nPRINT X\nEND SUB\n";
  std::string a = "SUB A\nX = 1\nPRINT X\nEND SUB\n";
  std::string diff = Diff("MAIN\n" + b + a, "MAIN\n" + a + b);
  EXPECT_NE(diff.find("-SUB B\n-X = 1\n-PRINT X\n-END SUB\n"), std::string::npos) << diff;
  EXPECT_NE(diff.find("+SUB B\n+X = 1\n+PRINT X\n+END SUB\n"), std::string::npos) << diff;
  EXPECT_EQ(diff.find("-SUB A"), std::string::npos) << diff;
}
#endif

TEST(UnifiedDiffMovesTest, DistantChangesAreSeparateHunksWithThreeLinesOfContext) {
  std::string before;
  for (int i = 1; i <= 20; ++i) before += "L" + std::to_string(i) + "\n";
  std::string after = before;
  after.replace(after.find("L2\n"), 3, "M2\n");
  after.replace(after.find("L18\n"), 4, "M18\n");
  EXPECT_EQ(Diff(before, after),
            "--- a/a.bas\n+++ b/a.bas\n"
            "@@ -1,5 +1,5 @@\n L1\n-L2\n+M2\n L3\n L4\n L5\n"
            "@@ -15,6 +15,6 @@\n L15\n L16\n L17\n-L18\n+M18\n L19\n L20\n");
}

TEST(UnifiedDiffColorTest, ColorsHeadersHunksAndChangedLines) {
  EXPECT_EQ(Diff("X\nY\n", "X\nZ\n", true),
            "\x1b[1m--- a/a.bas\x1b[m\n\x1b[1m+++ b/a.bas\x1b[m\n"
            "\x1b[36m@@ -1,2 +1,2 @@\x1b[m\n X\n\x1b[31m-Y\x1b[m\n\x1b[32m+Z\x1b[m\n");
}

}  // namespace
}  // namespace bastidy

namespace bastidy {
namespace {

// The names after a/ and b/, as git writes them and patch -p1 takes them.
TEST(DiffPathTest, RelativeFromHereAbsoluteFromTheRoot) {
  EXPECT_EQ(DiffPathOf("src/a.bas"), "src/a.bas");
  EXPECT_EQ(DiffPathOf("./src/a.bas"), "src/a.bas");
  EXPECT_EQ(DiffPathOf("././a.bas"), "a.bas");
  EXPECT_EQ(DiffPathOf("/tmp/a.bas"), "tmp/a.bas");
#ifdef _WIN32
  EXPECT_EQ(DiffPathOf(".\\src\\a.bas"), "src/a.bas");
  EXPECT_EQ(DiffPathOf("C:\\TEMP\\a.bas"), "C:/TEMP/a.bas");
#else
  // A backslash is part of a POSIX name.
  EXPECT_EQ(DiffPathOf("a\\b.bas"), "a\\b.bas");
#endif
}

}  // namespace
}  // namespace bastidy
