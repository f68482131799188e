#include "ui/chooser/screen_names.h"

#include <gtest/gtest.h>

namespace bastidy {
namespace {

TEST(ScreenNameTest, Utf8NamesShowTheirPcGlyphsOtherBytesStayAsTheyAre) {
  struct Case {
    std::string name, shown;
  } cases[] = {
      {"PROG.BAS", "PROG.BAS"},
      {"caf\xC3\xA9.bas", "caf\x82.bas"},          // é
      {"\xC3\x84rger \xC2\xBD", "\x8Erger \xAB"},  // Ä, ½
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "??.txt"},  // no PC glyph for CJK
      {"\xF0\x9F\x98\x80", "?"},                   // four-byte form
      {"a\x01"
       "b",
       "a?b"},                           // a control character
      {"\xFF\x80.bas", "\xFF\x80.bas"},  // not UTF-8: bytes as glyphs
      {"caf\xE9.bas", "caf\xE9.bas"},    // Latin-1, not UTF-8
      {"\xC0\xAF", "\xC0\xAF"},          // overlong
      {"\xED\xA0\x80", "\xED\xA0\x80"},  // a surrogate
      {"abc\xC3", "abc\xC3"},            // cut short
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenName(c.name), c.shown) << c.name;
}

TEST(ScreenNameTest, CutToCellsEndsWithTheMark) {
  // Six letters in four cells keep three, since the mark takes the last cell; an exact fit gets no
  // mark.
  EXPECT_EQ(CutToCells("abcdef", 4), "abc\x10");
  EXPECT_EQ(CutToCells("abcd", 4), "abcd");
}

TEST(ScreenNameTest, LongNamesKeepStartAndEndAroundATilde) {
  struct Case {
    std::string name;
    std::size_t cells;
    std::string shown;
  } cases[] = {
      {"PROG.BAS", 29, "PROG.BAS"},
      {std::string(29, 'n'), 29, std::string(29, 'n')},
      {"a_really_long_descriptive_program_name.bas", 29, "a_really_long_~ogram_name.bas"},
      {"abcdefghij.bas", 13, "abcdef~ij.bas"},
      // The extension whole when the end would be shorter.
      {"abcdefghijklmnop.extension", 13, "ab~.extension"},
      // An extension that leaves no room for a start is cut like the rest.
      {"ab.a_very_long_extension", 13, "ab.a_v~ension"},
      {"abcdefghijklmnop", 9, "abcd~mnop"},
      {".hidden_directory_name", 9, ".hid~name"},  // a leading "." is no extension
      {"a.b.c.d.e.f.g.h", 8, "a.b.~g.h"},
      {"abcdef", 3, "a~f"},
      {"abcdef", 2, "ab"},
  };
  for (const Case& c : cases) {
    std::string shown = ShortenName(c.name, c.cells);
    EXPECT_EQ(shown, c.shown) << c.name << " in " << c.cells;
    EXPECT_LE(shown.size(), c.cells) << c.name;
  }
}

TEST(ScreenNameTest, LongPathKeepsItsStartAndTheFolderItEndsInAroundATilde) {
  struct Case {
    std::string path;
    std::size_t cells;
    std::string shown;
  } cases[] = {
      {"C:\\", 24, "C:\\"},
      {"C:", 24, "C:"},
      {"C:\\WORK\\SRC\\", 12, "C:\\WORK\\SRC\\"},
      {"C:\\home\\user\\basic\\", 24, "C:\\home\\user\\basic\\"},
      // A short last folder: start and end share the room.
      {"C:\\home\\user\\projects\\src\\", 24, "C:\\home\\user~ojects\\src\\"},
      {"C:\\aaaa\\bbbb\\cccc\\", 17, "C:\\aaaa\\~bb\\cccc\\"},
      // The folder's name whole when the end would be shorter.
      {"C:\\aaaa\\bbbb\\projects\\", 16, "C:\\aa~\\projects\\"},
      {"C:\\tmp\\bastidy-e2e-k3j2h1g0\\projects\\basic_programs\\", 24,
       "C:\\tmp\\~\\basic_programs\\"},
      // A folder too long for that keeps drive and root and its name's end.
      {"C:\\aaaa\\verylongname\\", 12, "C:\\~ongname\\"},
      {"C:\\home\\user\\a_really_long_folder_name\\", 24, "C:\\~ly_long_folder_name\\"},
      // Cells are screen glyphs: "\xC3\xA9" is one cell, 82h.
      {"C:\\caf\xC3\xA9\\", 24, "C:\\caf\x82\\"},
      {"C:\\aaaa\\bbbb\\caf\xC3\xA9\\", 12, "C:\\aa~\\caf\x82\\"},
      {"C:\\aaaa\\", 3, "C~\\"},
      {"C:\\aaaa\\", 2, "C:"},
  };
  for (const Case& c : cases) {
    std::string shown = ScreenPath(c.path, c.cells);
    EXPECT_EQ(shown, c.shown) << c.path << " in " << c.cells;
    EXPECT_LE(shown.size(), c.cells) << c.path;
  }
}

}  // namespace
}  // namespace bastidy
