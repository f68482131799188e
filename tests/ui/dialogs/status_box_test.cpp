/*
 * Draws status boxes on an in-memory console and checks the cells, colours, cursor and pointer
 * state they leave behind. The fixture clears the screen to attribute 0x1F, so untouched cells
 * stand out from a box's 0x70 ones. A test moves the cursor to the wanted top left corner, calls
 * StatusBox and reads the cells through Now(), or through the console's Presented() list where it
 * matters what had reached the display before the call returned.
 */
#include "ui/dialogs/status_box.h"

#include <gtest/gtest.h>

#include "dialog_test_support.h"
#include "platform/video_memory.h"
#include "tests/support/memory_console.h"
#include "ui/console/console.h"
#include "ui/mouse/mouse.h"
#include "ui/screen/screen.h"

namespace bastidy {
namespace {

using namespace dialog_test;

class StatusBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetColors(15, 1);
    ClearScreen();
  }
  // The screen as it is now, without going through the script.
  static ScreenSnapshot Now() { return {TheDisplay, false}; }
  ScopedMemoryConsole console;
};

TEST_F(StatusBoxTest, DrawsTheCheckingFilePanelAtTheCursor) {
  MoveCursor(2, 8);
  // These colours would give attribute 0x24. The box must not pick them up, and they are not put
  // back afterwards either: the current attribute ends as 0x1F.
  SetColors(4, 2);
  StatusBox("Checking File", {"Please Wait..."});
  const ScreenSnapshot shot = Now();
  // The entry has 14 characters, so the inside is 15 wide and the right border falls on column 8 +
  // 15 + 1 = 24. A height of 4 puts the bottom border on row 2 + 4 = 6.
  ExpectFramedBox(shot, 2, 8, 4, 15, 0x70);
  EXPECT_EQ(shot.Text(3, 9, 23), " Checking File ");
  EXPECT_EQ(shot.Text(4, 8, 24), kTeeLeft + Repeat(kHorizontal, 15) + kTeeRight);
  EXPECT_EQ(shot.Text(5, 9, 23), "Please Wait... ");
  EXPECT_EQ(shot.Attribute(7, 8), 0x1F);
  EXPECT_EQ(shot.Attribute(7, 26), 0x1F);
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 8);
  EXPECT_FALSE(TheDisplay.cursorVisible);
  EXPECT_EQ(CurrentAttribute(), 0x1F);
}

TEST_F(StatusBoxTest, IsOneColumnWiderThanItsLongestEntry) {
  MoveCursor(5, 3);
  StatusBox("Counts", {"ab", "abcdefgh", "", "abc"});
  const ScreenSnapshot shot = Now();
  // Four entries, the empty one included, take rows 8 to 11, which puts the bottom border on row 5
  // + 7 = 12.
  ExpectFramedBox(shot, 5, 3, 7, 9, 0x70);
  EXPECT_EQ(shot.Text(8, 4, 12), "ab       ");
  EXPECT_EQ(shot.Text(9, 4, 12), "abcdefgh ");
  EXPECT_EQ(shot.Text(10, 4, 12), Repeat(' ', 9));
  EXPECT_EQ(shot.Text(11, 4, 12), "abc      ");
  EXPECT_EQ(shot.Text(12, 3, 13), kBottomLeft + Repeat(kHorizontal, 9) + kBottomRight);
}

TEST_F(StatusBoxTest, CentresTheTitleWithHalvesGoingToTheEvenNeighbour) {
  struct Case {
    int entryLength;
    int titleLength;
    int offset;  // the title starts at column x + 1 + offset
  } cases[] = {
      {39, 31, 4},  // 4.5
      {19, 1, 10},  // 9.5
      {9, 8, 1},    // 1.0
      {4, 5, 0},    // 0.0, the title one longer than the entry
      {5, 5, 0},    // 0.5
      {6, 4, 2},    // 1.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entryLength << " / " << c.titleLength);
    ClearScreen();
    MoveCursor(3, 10);
    StatusBox(Repeat('t', c.titleLength), {Repeat('e', c.entryLength)});
    const ScreenSnapshot shot = Now();
    // The border is at column 10, so the inside starts at 11. Entry 39 and title 31 leave 40 - 31
    // = 9 spare columns; half is 4.5, and the tie goes to 4.
    const int start = 11 + c.offset;
    EXPECT_EQ(shot.Text(4, 11, start - 1), Repeat(' ', c.offset));
    EXPECT_EQ(shot.Text(4, start, start + c.titleLength - 1), Repeat('t', c.titleLength));
    // A title of 5 over an entry of 4 fills the inside, so the next cell, 11 + 5 = 16, is already
    // the right border.
    EXPECT_EQ(shot.Char(4, start + c.titleLength),
              start + c.titleLength == 10 + c.entryLength + 2 ? kVertical : ' ');
  }
}

TEST_F(StatusBoxTest, SavesNothingAndLeavesEarlierPanelsStanding) {
  PaintPattern();
  SaveScreen();
  // SaveScreen keeps its copy from kPageBytes on. A box that saved the screen itself would
  // overwrite the picture its caller means to restore.
  const std::vector<std::uint8_t> saved(TheDisplay.memory.begin() + kPageBytes,
                                        TheDisplay.memory.end());
  MoveCursor(2, 8);
  StatusBox("One", {"first"});
  MoveCursor(2, 28);
  StatusBox("Two", {"second"});
  EXPECT_EQ(
      std::vector<std::uint8_t>(TheDisplay.memory.begin() + kPageBytes, TheDisplay.memory.end()),
      saved);
  EXPECT_EQ(Now().Text(5, 9, 13), "first");
  EXPECT_EQ(Now().Text(5, 29, 34), "second");
}

TEST_F(StatusBoxTest, HidesThePointerWhileDrawingAndReadsNoInput) {
  InstallMouse();
  const int changes = console->PointerVisibilityChanges();
  MoveCursor(18, 40);
  StatusBox("Title", {"line"});
  EXPECT_EQ(PointerLevel(), 0);
  EXPECT_TRUE(console->PointerVisible());
  EXPECT_EQ(console->PointerVisibilityChanges(), changes + 2) << "hidden once, shown once";
  EXPECT_EQ(console->MouseReads(), 0);

  MouseHide();  // a pointer hidden by the caller stays hidden: the calls pair up
  MoveCursor(18, 8);
  StatusBox("Title", {"line"});
  EXPECT_EQ(PointerLevel(), -1);
  EXPECT_FALSE(console->PointerVisible());

  MousePresent = 0;
  const int hiddenChanges = console->PointerVisibilityChanges();
  MoveCursor(2, 8);
  StatusBox("Title", {"line"});
  EXPECT_EQ(PointerLevel(), -1) << "no pointer calls without a mouse";
  EXPECT_EQ(console->PointerVisibilityChanges(), hiddenChanges);
}

TEST_F(StatusBoxTest, PutsTheBoxOnTheDisplayBeforeReturning) {
  // The caller's work starts at once and reads no input, so the box must not
  // wait for the next key poll to be seen.
  InstallMouse();
  MoveCursor(2, 8);
  StatusBox("Checking File", {"Please Wait..."});
  ASSERT_FALSE(console->Presented().empty());
  const ScreenSnapshot& shown = console->Presented().back();
  EXPECT_EQ(shown.display.memory, TheDisplay.memory);
  EXPECT_EQ(shown.Text(3, 10, 22), "Checking File");
  EXPECT_TRUE(shown.pointerVisible) << "shown with the pointer back on";
}

}  // namespace
}  // namespace bastidy
