/*
 * Checks how a screen attribute byte becomes terminal rendition codes at three colour depths.
 * StyleFor turns the byte and a depth into a style, SgrFull writes that style from a reset onward,
 * and SgrChange writes only the step between two styles. The tables compare exact bytes, so a
 * sequence with the same effect but another order or length fails too.
 */
#include "platform/terminal/cell_style.h"

#include <gtest/gtest.h>

namespace bastidy {
namespace {

TEST(CellStyleTest, AttributesAsSgr) {
  struct Row {
    std::uint8_t attribute;
    ColourDepth depth;
    const char* sgr;
  };
  // The low four bits pick the foreground and the next three the background: 0x4E is 14 on 4,
  // hence 93 on 41. With eight colours the intensity bit turns into bold, so 0x1F gives 1;37 where
  // sixteen colours give 97.
  const Row rows[] = {
      // CGA RGB to ANSI BGR: blue 1 is ANSI 4, red 4 is ANSI 1, brown 6 is 3.
      {0x1F, ColourDepth::kSixteen, "\x1b[0;97;44m"},
      {0x70, ColourDepth::kSixteen, "\x1b[0;30;47m"},
      {0x08, ColourDepth::kSixteen, "\x1b[0;90;40m"},
      {0x4E, ColourDepth::kSixteen, "\x1b[0;93;41m"},
      {0x63, ColourDepth::kSixteen, "\x1b[0;36;43m"},
      {0x25, ColourDepth::kSixteen, "\x1b[0;35;42m"},
      {0x8F, ColourDepth::kSixteen, "\x1b[0;5;97;40m"},
      {0xF0, ColourDepth::kSixteen, "\x1b[0;5;30;47m"},  // background bit 7 is blink
      {0x1F, ColourDepth::kEight, "\x1b[0;1;37;44m"},
      {0x08, ColourDepth::kEight, "\x1b[0;1;30;40m"},
      {0x17, ColourDepth::kEight, "\x1b[0;37;44m"},
      {0x07, ColourDepth::kMonochrome, "\x1b[0m"},
      {0x70, ColourDepth::kMonochrome, "\x1b[0;7m"},
      {0x0F, ColourDepth::kMonochrome, "\x1b[0;1m"},
      {0x01, ColourDepth::kMonochrome, "\x1b[0;4m"},
      {0x09, ColourDepth::kMonochrome, "\x1b[0;1;4m"},
      {0x08, ColourDepth::kMonochrome, "\x1b[0;2m"},
      {0x87, ColourDepth::kMonochrome, "\x1b[0;5m"},
      {0x17, ColourDepth::kMonochrome, "\x1b[0m"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SgrFull(StyleFor(row.attribute, row.depth)), row.sgr)
        << std::hex << static_cast<int>(row.attribute) << " depth " << static_cast<int>(row.depth);
  }
}

// Only attribute 0x00 in monochrome is blank; 0x08 differs by the intensity bit alone and must
// stay visible.
TEST(CellStyleTest, MonochromeBlackOnBlackHidesTheCharacter) {
  EXPECT_TRUE(StyleFor(0x00, ColourDepth::kMonochrome).blank);
  EXPECT_FALSE(StyleFor(0x08, ColourDepth::kMonochrome).blank);
  EXPECT_FALSE(StyleFor(0x00, ColourDepth::kSixteen).blank);
}

TEST(CellStyleTest, ChangesOnlyWhatDiffers) {
  struct Row {
    std::uint8_t from;
    std::uint8_t to;
    ColourDepth depth;
    const char* sgr;
  };
  // Code 22 ends bold and dim together, and a reset wins where it is shorter: 0x08 to 0x0F is 0;1,
  // not 22;1. From 0xF0 to 0x87 blink stays on, so 27 beats 0;5.
  const Row rows[] = {
      {0x1F, 0x1F, ColourDepth::kSixteen, ""},
      {0x1F, 0x1E, ColourDepth::kSixteen, "\x1b[93m"},
      {0x1F, 0x4F, ColourDepth::kSixteen, "\x1b[41m"},
      {0x1F, 0x9F, ColourDepth::kSixteen, "\x1b[5m"},
      {0x9F, 0x1F, ColourDepth::kSixteen, "\x1b[25m"},
      {0x70, 0x08, ColourDepth::kSixteen, "\x1b[90;40m"},
      {0x1F, 0x17, ColourDepth::kEight, "\x1b[22m"},
      {0x17, 0x1F, ColourDepth::kEight, "\x1b[1m"},
      {0x07, 0x70, ColourDepth::kMonochrome, "\x1b[7m"},
      {0x0F, 0x70, ColourDepth::kMonochrome, "\x1b[0;7m"},  // shorter than 22;7
      {0x08, 0x0F, ColourDepth::kMonochrome, "\x1b[0;1m"},
      {0x8F, 0x87, ColourDepth::kMonochrome, "\x1b[22m"},
      {0xF0, 0x87, ColourDepth::kMonochrome, "\x1b[27m"},
      {0x70, 0x07, ColourDepth::kMonochrome, "\x1b[0m"},
      {0x89, 0x07, ColourDepth::kMonochrome, "\x1b[0m"},
      {0x00, 0x07, ColourDepth::kMonochrome, ""},  // a hidden cell needs no rendition
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SgrChange(StyleFor(row.from, row.depth), StyleFor(row.to, row.depth)), row.sgr)
        << std::hex << static_cast<int>(row.from) << " to " << static_cast<int>(row.to);
  }
}

}  // namespace
}  // namespace bastidy
