/*
 * Checks window drawing, saving and restoring, and scrolling by reading cells straight from the
 * in-memory display. Windows are drawn from the cursor position, so a MoveCursor comes before each
 * DrawWindow. SaveScreen copies the visible page to the one behind it and RestoreScreen copies it
 * back. The scroll tests start from rows filled with different letters, so that a cell tells which
 * row it came from.
 */
#include "ui/screen/screen.h"

#include <gtest/gtest.h>

#include "platform/video_memory.h"
#include "tests/support/memory_console.h"
#include "ui/console/console.h"
#include "ui/mouse/mouse.h"

namespace bastidy {
namespace {

// Both columns are included, and attributes are left out; tests check those through CellAttribute.
std::string RowText(int row, int first, int last) {
  std::string text;
  for (int c = first; c <= last; ++c) text += static_cast<char>(CellChar(row, c));
  return text;
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetColors(15, 1);
    ClearScreen();
  }
  ScopedMemoryConsole console;
};

TEST_F(ScreenTest, DrawWindowSingleFrameWithCloseBoxTitle) {
  MoveCursor(2, 2);
  // The height is the distance from the top border to the bottom one, 2 + 4 = 6, and leaves three
  // inside rows. The width counts inside columns, so the right border is at 2 + 10 + 1 = 13.
  DrawWindow(4, 10, 1, 0, std::string(1, '\xFE'));
  EXPECT_EQ(RowText(2, 2, 13), "\xDA\xC4\xB4\xFE\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(RowText(3, 2, 13), "\xB3          \xB3");
  EXPECT_EQ(RowText(5, 2, 13), "\xB3          \xB3");
  EXPECT_EQ(RowText(6, 2, 13), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(CellAttribute(4, 5), 0x70);
  EXPECT_EQ(CellAttribute(2, 5), 0x70);
  EXPECT_EQ(CellChar(7, 2), ' ');  // nothing below the bottom border without shadow
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_FALSE(TheDisplay.cursorVisible);
  EXPECT_EQ(CurrentAttribute(), 0x70);
}

TEST_F(ScreenTest, DoubleAndBlankFrames) {
  MoveCursor(1, 1);
  DrawWindow(2, 5, 2, 0, "T");
  EXPECT_EQ(RowText(1, 1, 7), "\xC9\xCD\xB5T\xC6\xCD\xBB");
  EXPECT_EQ(RowText(2, 1, 7), "\xBA     \xBA");
  EXPECT_EQ(RowText(3, 1, 7), "\xC8\xCD\xCD\xCD\xCD\xCD\xBC");
  MoveCursor(10, 10);
  // Frame style 0 still takes up the border cells: with an inside of 3 the window covers columns
  // 10 to 14, in blanks coloured 0x70.
  DrawWindow(2, 3, 0, 0, "");
  EXPECT_EQ(RowText(10, 10, 14), "     ");
  EXPECT_EQ(CellAttribute(11, 14), 0x70);
}

TEST_F(ScreenTest, HeightOneHasNoInteriorRow) {
  MoveCursor(5, 5);
  DrawWindow(1, 4, 1, 0, "");
  EXPECT_EQ(RowText(5, 5, 10), "\xDA\xC4\xC4\xC4\xC4\xBF");
  // With height 1 the bottom border directly follows the top one, and row 7 keeps the screen
  // colour.
  EXPECT_EQ(RowText(6, 5, 10), "\xC0\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(CellAttribute(7, 5), 0x1F);
}

TEST_F(ScreenTest, ShadowDarkensWhatLiesBelowAndBlanksControlCodes) {
  // Right column of the shadow (column 10) and the row below (row 6).
  MoveCursor(3, 10);
  // The text has to be there before the window is drawn, because the shadow recolours what it
  // finds. The window covers rows 2 to 5 and columns 2 to 9, so its shadow falls on column 10 from
  // row 3 and on row 6 from column 3.
  WriteText("Q");
  MoveCursor(6, 3);
  WriteText(std::string("A\x01 \x20 B", 6));
  MoveCursor(4, 10);
  // The string is built with a count because a literal passed alone would end at the zero byte.
  WriteText(std::string(1, '\0'));
  MoveCursor(2, 2);
  DrawWindow(3, 6, 1, 2, "");
  EXPECT_EQ(CellChar(3, 10), 'Q');
  EXPECT_EQ(CellAttribute(3, 10), 0x08);
  EXPECT_EQ(CellChar(4, 10), ' ');
  EXPECT_EQ(CellAttribute(4, 10), 0x08);
  EXPECT_EQ(CellAttribute(2, 10), 0x1F) << "no shadow beside the top border";
  EXPECT_EQ(RowText(6, 3, 8), "A    B");
  for (int c = 3; c <= 10; ++c) EXPECT_EQ(CellAttribute(6, c), 0x08) << c;
  EXPECT_EQ(CellAttribute(6, 2), 0x1F) << "the shadow row starts one column right";
  EXPECT_EQ(CellAttribute(6, 11), 0x1F);
  EXPECT_EQ(CurrentAttribute(), 0x70);
}

TEST_F(ScreenTest, RestoreTwiceAfterOneSavePutsSamePictureBack) {
  MoveCursor(1, 1);
  WriteText("before");
  SaveScreen();
  MoveCursor(1, 1);
  DrawWindow(5, 20, 1, 2, "x");
  RestoreScreen();
  EXPECT_EQ(RowText(1, 1, 6), "before");
  EXPECT_EQ(CellAttribute(3, 3), 0x1F);
  MoveCursor(1, 1);
  WriteText("change");
  // A restore must not use up the saved page, so a second one brings back the same picture.
  RestoreScreen();
  EXPECT_EQ(RowText(1, 1, 6), "before");
}

TEST_F(ScreenTest, SaveAndRestoreAreBlockCopiesOfPages) {
  // Multiplying by 7 and keeping the low byte runs through all 256 values, so character and
  // attribute bytes of every kind are copied.
  for (int i = 0; i < kPageBytes; ++i) TheDisplay.memory[i] = static_cast<std::uint8_t>(i * 7);
  SaveScreen();
  for (int i = 0; i < kPageBytes; ++i)
    ASSERT_EQ(TheDisplay.memory[kPageBytes + i], static_cast<std::uint8_t>(i * 7)) << i;
  ClearScreen();
  RestoreScreen();
  // 80 x 25 cells of two bytes take 4000 bytes. Offset 4095 lies beyond them, so the copy has to
  // cover the whole page and not just its visible part; the value there is 28665 mod 256 = 249.
  EXPECT_EQ(TheDisplay.memory[4095], static_cast<std::uint8_t>(4095 * 7));
}

TEST_F(ScreenTest, MonochromeDisplayGivesSegmentB000WithSameLayout) {
  console->SetVideoMode(7);
  EXPECT_EQ(VideoSegmentOf(), 0xB000);
  EXPECT_EQ(VideoSegment, 0xB000);
  MoveCursor(2, 3);
  WriteText("m");
  SaveScreen();
  EXPECT_EQ(TheDisplay.memory[CellOffset(2, 3)], 'm');
  // The saved page lies at the same distance from the visible one as on a colour display.
  EXPECT_EQ(TheDisplay.memory[kPageBytes + CellOffset(2, 3)], 'm');
  console->SetVideoMode(3);
  EXPECT_EQ(VideoSegmentOf(), 0xB800);
}

class ScrollTest : public ScreenTest {
 protected:
  void SetUp() override {
    // The base SetUp clears the screen, so it has to run before the rows are filled. Row 1 holds
    // A, row 3 C and row 25 Y.
    ScreenTest::SetUp();
    for (int r = 1; r <= 25; ++r) {
      MoveCursor(r, 1);
      WriteText(std::string(80, static_cast<char>('A' + r - 1)));
    }
  }
};

TEST_F(ScrollTest, UpByOneMovesRowsAndBlanksTheBottom) {
  // The rectangle takes in rows 3 to 22 and columns 3 to 77. Row 3 receives the D of row 4 and row
  // 21 the V of row 22, which is then blanked.
  ScrollWindowUp(1, 3, 3, 22, 77, 0x70);
  EXPECT_EQ(CellChar(3, 3), 'D');
  EXPECT_EQ(CellChar(21, 77), 'V');
  EXPECT_EQ(CellChar(22, 3), ' ');
  EXPECT_EQ(CellAttribute(22, 77), 0x70);
  EXPECT_EQ(CellChar(3, 2), 'C') << "outside the rectangle stays";
  EXPECT_EQ(CellChar(22, 78), 'V');
  EXPECT_EQ(CellChar(23, 3), 'W');
}

TEST_F(ScrollTest, DownByOneMovesRowsAndBlanksTheTop) {
  // Here the rectangle ends at column 18, so column 19 of row 4 must keep its D while column 18
  // receives the C from row 3.
  ScrollWindowDown(1, 3, 3, 22, 18, 0x70);
  EXPECT_EQ(CellChar(3, 3), ' ');
  EXPECT_EQ(CellChar(4, 18), 'C');
  EXPECT_EQ(CellChar(22, 3), 'U');
  EXPECT_EQ(CellChar(2, 3), 'B');
  EXPECT_EQ(CellChar(4, 19), 'D');
}

TEST_F(ScrollTest, ZeroLinesBlanksTheRectangle) {
  MoveCursor(1, 1);
  // A count of 0 does not mean no change: it blanks the whole rectangle, as the BIOS scroll calls
  // do.
  ScrollWindowDown(0, 3, 3, 22, 77, 0x70);
  for (int r = 3; r <= 22; ++r) EXPECT_EQ(RowText(r, 3, 77), std::string(75, ' ')) << r;
  EXPECT_EQ(CellAttribute(10, 10), 0x70);
  EXPECT_EQ(CellChar(23, 3), 'W');
  EXPECT_EQ(CursorRow(), 1) << "the cursor does not move";
}

TEST_F(ScreenTest, DrawingHidesThePointerAndShowsItAgain) {
  int status, buttons;
  MouseReset(status, buttons);
  // MouseReset does not set this flag, and the drawing code leaves the pointer alone without it.
  MousePresent = 1;
  MouseShow();
  ASSERT_TRUE(console->PointerVisible());
  int before = console->PointerVisibilityChanges();
  MoveCursor(2, 2);
  DrawWindow(3, 5, 1, 2, "");
  EXPECT_TRUE(console->PointerVisible());
  // One hide and one show for the whole window, shadow included.
  EXPECT_EQ(console->PointerVisibilityChanges(), before + 2);
  EXPECT_EQ(PointerLevel(), 0);
}

}  // namespace
}  // namespace bastidy
