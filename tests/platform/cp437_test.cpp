/*
 * Checks the conversions between one-byte screen codes and Unicode, plain ASCII and UTF-8. Loops
 * over the codes test the rules that hold for whole ranges, and short tables pin down single
 * characters. The way back from Unicode is narrower than the way there, because glyphs drawn for
 * control codes must not turn into typed controls.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace bastidy {
namespace {

// Covers 00h to 1Fh and 7Fh to 9Fh. A0h is outside, so the no-break space of code FFh passes.
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

TEST(Cp437Test, EveryCodeHasItsOwnPrintableGlyph) {
  std::set<char32_t> seen;
  // An int, because an eight-bit counter would wrap from 255 to 0 and never end the loop.
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_FALSE(IsControl(glyph));
    // D800h to DFFFh are surrogates, which are not characters by themselves.
    EXPECT_FALSE(glyph >= 0xD800 && glyph < 0xE000);
    // Code 0 is drawn as a blank, like the space.
    if (code != 0) {
      // insert reports false for a glyph that is already in the set, so two codes sharing one
      // would fail here.
      EXPECT_TRUE(seen.insert(glyph).second) << "glyph used twice";
    }
  }
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
}

TEST(Cp437Test, GlyphsTheScreensDependOn) {
  struct Row {
    std::uint8_t code;
    char32_t glyph;
  };
  for (Row row : {Row{0x01, U'\u263A'},
                  {0x07, U'\u2022'},
                  {0x0A, U'\u25D9'},
                  {0x1B, U'\u2190'},
                  {0x1F, U'\u25BC'},
                  {0x7F, U'\u2302'},
                  {0x80, U'\u00C7'},
                  {0x9E, U'\u20A7'},
                  {0xB0, U'\u2591'},
                  {0xB3, U'\u2502'},
                  {0xC4, U'\u2500'},
                  {0xC9, U'\u2554'},
                  {0xDA, U'\u250C'},
                  {0xDB, U'\u2588'},
                  {0xE1, U'\u00DF'},
                  {0xE6, U'\u00B5'},
                  {0xF9, U'\u2219'},
                  {0xFE, U'\u25A0'},
                  {0xFF, U'\u00A0'}}) {
    // The cast makes a failure print the code as a number, not as a character.
    EXPECT_EQ(Cp437ToUnicode(row.code), row.glyph) << static_cast<int>(row.code);
  }
}

TEST(Cp437Test, AsciiLookAlikesArePrintableAscii) {
  for (int code = 0; code < 256; ++code) {
    char c = Cp437ToAscii(static_cast<std::uint8_t>(code));
    // Where char is signed, a byte above 7Fh is negative and fails the first half; where it is
    // not, it fails the second.
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << code;
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(c, code);
    }
  }
  EXPECT_EQ(Cp437ToAscii(0xDA), '+');
  EXPECT_EQ(Cp437ToAscii(0xC4), '-');
  EXPECT_EQ(Cp437ToAscii(0xB3), '|');
  EXPECT_EQ(Cp437ToAscii(0x82), 'e');
}

TEST(Cp437Test, TypedCharactersComeBackAsTheirCodes) {
  for (int code = 0x20; code < 0xFF; ++code) {
    // The glyph of 7Fh has no way back, as checked below.
    if (code == 0x7F) continue;
    auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    // Stops the test on an empty result, which must not be dereferenced.
    ASSERT_TRUE(back.has_value()) << code;
    EXPECT_EQ(*back, code);
  }
  // Glyphs of the control codes must not come back as controls.
  EXPECT_FALSE(UnicodeToCp437(U'\u263A'));
  EXPECT_FALSE(UnicodeToCp437(U'\u2302'));
  EXPECT_FALSE(UnicodeToCp437(U'\u20AC'));
  EXPECT_FALSE(UnicodeToCp437(U'\t'));
}

// One row for each UTF-8 length from one byte to four. E9h, for example, splits into 00011 and
// 101001, which gives C3h A9h.
TEST(Cp437Test, Utf8Encoding) {
  struct Row {
    char32_t character;
    const char* utf8;
  };
  for (Row row : {Row{U'A', "A"},
                  {U'\u00E9', "\xc3\xa9"},
                  {U'\u2500', "\xe2\x94\x80"},
                  {U'\U0001F600', "\xf0\x9f\x98\x80"}}) {
    std::string out;
    AppendUtf8(row.character, out);
    EXPECT_EQ(out, row.utf8);
  }
}

}  // namespace
}  // namespace bastidy
