/*
 * Checks how text becomes numbered lines ready to show, first by appending single lines and then
 * by loading whole files. Both ways fill a TextLines, which is read back by line numbers starting
 * at 1. The loading tests write their files byte for byte into the fixture's scratch directory.
 */
#include "ui/viewer/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/viewer/viewer_fixture.h"
#include "text/errors.h"

namespace bastidy {
namespace {

std::vector<std::string> AllLines(const TextLines& lines) {
  std::vector<std::string> all;
  for (std::int32_t n = 1; n <= lines.Count(); ++n) all.emplace_back(lines.Line(n));
  return all;
}

TEST(TextLinesTest, ShowsTabsAsThreeBlanksAndFormFeedsAsOne) {
  struct Case {
    std::string read;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"\t", "   "},
      {"ab\tc", "ab   c"},
      {"abcdefg\tx", "abcdefg   x"},  // no tab stops
      {"\t\t", "      "},
      {"x\fy", "x y"},
      {"\f\t\f", "     "},
      {"a\nb", "a\nb"},
  };
  // A line feed inside the text does not split it: "a\nb" still counts as one line.
  for (const Case& c : cases) {
    TextLines lines;
    AppendShownLine(lines, c.read);
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.Line(1), c.shown) << c.read;
  }
}

// The third line grows from 6 to 8 characters, so the empty line after it must be placed by the
// shown length, not the length read.
TEST(TextLinesTest, KeepsLinesApartInOneBuffer) {
  TextLines lines;
  for (const char* line : {"first", "", "\tthird", ""}) AppendShownLine(lines, line);
  EXPECT_EQ(AllLines(lines), (std::vector<std::string>{"first", "", "   third", ""}));
}

using LoadTextLinesTest = ViewerTest;

// A last line without a line end still counts, while a final line end adds no empty line. Byte
// 0x1A ends the text, and in "four\n\r\nfive" the \r\n ends one empty line.
TEST_F(LoadTextLinesTest, StoresEveryLineAsShown) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Dos", "one\r\ntwo\tx\r\n\r\nlast", {"one", "two   x", "", "last"}},
      {"Unix", "one\ntwo\n", {"one", "two"}},
      {"EndMark", "one\r\n\x1Atwo\r\n", {"one"}},
      // Every kind of line end ends a line, and none is shown.
      {"Mixed", "one\ntwo\r\nthree\rfour\n\r\nfive", {"one", "two", "three", "four", "", "five"}},
      {"Empty", "", {}},
  };
  for (const Case& c : cases) {
    WriteFile("load.txt", c.bytes);
    TextLines lines;
    LoadTextLines("load.txt", lines);
    EXPECT_EQ(AllLines(lines), c.lines) << c.name;
  }
}

TEST_F(LoadTextLinesTest, KeepsTheLinesBeforeAFailure) {
  struct Case {
    const char* name;
    std::string bytes;
    bool create;
    int error;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Missing", "", false, kFileNotFound, {}},
      {"LineTooLong",
       "a\rb\r" + std::string(40000, 'x') + "\rc\r",
       true,
       kStringTooLong,
       {"a", "b"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("fail.txt");
    if (c.create) WriteFile("fail.txt", c.bytes);
    TextLines lines;
    // This line must be gone afterwards even when the file is missing, so loading has to empty the
    // list before it can fail.
    AppendShownLine(lines, "left over from before");
    try {
      LoadTextLines("fail.txt", lines);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const BasicError& error) {
      EXPECT_EQ(error.Number(), c.error) << c.name;
    }
    EXPECT_EQ(AllLines(lines), c.lines) << c.name;
  }
}

}  // namespace
}  // namespace bastidy
