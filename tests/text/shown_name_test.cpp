// Names in messages: what a terminal could take for a control is written
// escaped, in the character set the standard streams show.
#include "text/shown_name.h"

#include <gtest/gtest.h>

#include <string>

namespace bastidy {
namespace {

struct NameCase {
  const char* name;
  std::string raw;
  std::string utf8;      // shown where the streams show UTF-8
  std::string eightBit;  // shown where they show an eight-bit character set
};

class ShownNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ShownNameTest, EscapesWhatATerminalCouldTakeForAControl) {
  const NameCase& c = GetParam();
  EXPECT_EQ(ShownNameIn(c.raw, ShownCharacters::kUtf8), c.utf8);
  EXPECT_EQ(ShownNameIn(c.raw, ShownCharacters::kEightBit), c.eightBit);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Names, ShownNameTest,
    ::testing::Values(
        NameCase{"Plain", "src/My Prog-1.bas", "src/My Prog-1.bas", "src/My Prog-1.bas"},
        NameCase{"TitleAndClearScreen", "x\x1b]0;pwned\x07\x1b[2Jy.bas",
                 "x\\x1b]0;pwned\\x07\\x1b[2Jy.bas", "x\\x1b]0;pwned\\x07\\x1b[2Jy.bas"},
        NameCase{"EveryLowControl", "\0\x01\x08\x09\x0a\x0d\x1f\x20~\x7f"s,
                 "\\x00\\x01\\x08\\x09\\x0a\\x0d\\x1f ~\\x7f",
                 "\\x00\\x01\\x08\\x09\\x0a\\x0d\\x1f ~\\x7f"},
        NameCase{"LettersOfLatin1", "caf\xc3\xa9.bas", "caf\xc3\xa9.bas", "caf\xc3\xa9.bas"},
        NameCase{"C1ControlAsUtf8",
                 "csi\xc2\x9b"
                 "2J\xc2\x80\xc2\x9f.bas",
                 "csi\\xc2\\x9b2J\\xc2\\x80\\xc2\\x9f.bas",
                 "csi\xc2\\x9b"
                 "2J\xc2\\x80\xc2\\x9f.bas"},
        NameCase{"NoBreakSpaceIsNoControl",
                 "a\xc2\xa0"
                 "b",
                 "a\xc2\xa0"
                 "b",
                 "a\xc2\xa0"
                 "b"},
        // Cyrillic continuation bytes fall in 80h-9Fh: controls of an
        // eight-bit character set, part of letters in UTF-8.
        NameCase{"Cyrillic", "\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.bas",
                 "\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.bas", "\xd1\\x84\xd0\xb0\xd0\xb9\xd0\xbb.bas"},
        NameCase{"FourByteCharacterAndTheLastCodePoint", "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf",
                 "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", "\xf0\\x9f\\x98\\x80\xf4\\x8f\xbf\xbf"},
        NameCase{"StrayBytes", "\xff\x80.bas", "\\xff\\x80.bas", "\xff\\x80.bas"},
        NameCase{"OverlongForms", "\xc0\xaf\xe0\x80\xaf\xf0\x80\x80\xaf",
                 "\\xc0\\xaf\\xe0\\x80\\xaf\\xf0\\x80\\x80\\xaf",
                 "\xc0\xaf\xe0\\x80\xaf\xf0\\x80\\x80\xaf"},
        NameCase{"SurrogateAndAboveTheLastCodePoint", "\xed\xa0\x80\xf4\x90\x80\x80",
                 "\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80", "\xed\xa0\\x80\xf4\\x90\\x80\\x80"},
        NameCase{"CutOffCharacters", "\xe2\x82\x1b[2J\xf0\x9f\x98",
                 "\\xe2\\x82\\x1b[2J\\xf0\\x9f\\x98", "\xe2\\x82\\x1b[2J\xf0\\x9f\\x98"},
#ifdef _WIN32
        // There a backslash separates directories, and no name holds one.
        NameCase{"Backslash", "src\\a\\x1b.bas", "src\\a\\x1b.bas", "src\\a\\x1b.bas"}
#else
        NameCase{"Backslash", "a\\x1b.bas", "a\\\\x1b.bas", "a\\\\x1b.bas"}
#endif
        ),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bastidy
