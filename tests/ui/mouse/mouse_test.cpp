/*
 * Runs the mouse functions against a scripted console and checks the globals they leave behind.
 * Reports are queued first, and each MouseStatus call then takes the next one, so expectations
 * must follow the order of the script. Showing and hiding the pointer is checked as a running
 * level, with the pointer visible at 0.
 */
#include "ui/mouse/mouse.h"

#include <gtest/gtest.h>

#include "tests/support/memory_console.h"

namespace bastidy {
namespace {

TEST(MouseTest, ResetReportsDriverAndLeavesPointerHidden) {
  ScopedMemoryConsole console;
  int status = 7, buttons = 7;
  MouseReset(status, buttons);
  EXPECT_NE(status, 0);
  EXPECT_EQ(PointerLevel(), -1);
  EXPECT_FALSE(console->PointerVisible());

  console->SetMouseAvailable(false);
  MouseReset(status, buttons);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(buttons, 0);
  MouseShow();
  MouseShow();
  EXPECT_FALSE(console->PointerVisible());
}

// The level runs -1 after reset, then -2, -1, 0, and stays 0 on the extra show. If that show
// counted to 1, the next hide would leave the pointer visible. Three hides then give -4, three
// shows -1, and one more 0.
TEST(MouseTest, HideAndShowNestAsTheDriverCounts) {
  ScopedMemoryConsole console;
  int status, buttons;
  MouseReset(status, buttons);
  MouseHide();
  MouseShow();
  EXPECT_FALSE(console->PointerVisible()) << "level back at -1 after reset's hide";
  MouseShow();
  EXPECT_TRUE(console->PointerVisible());
  MouseShow();  // already shown: no effect
  EXPECT_EQ(PointerLevel(), 0);
  MouseHide();
  EXPECT_FALSE(console->PointerVisible());
  for (int i = 0; i < 3; ++i) MouseHide();
  for (int i = 0; i < 3; ++i) MouseShow();
  EXPECT_FALSE(console->PointerVisible());
  MouseShow();
  EXPECT_TRUE(console->PointerVisible());
}

// A cell is 8 units each way, counted from 1: 639 / 8 + 1 = 80 and 199 / 8 + 1 = 25.
TEST(MouseTest, PositionMapsToTextCells) {
  struct Case {
    int x, y, column, row;
  } cases[] = {{0, 0, 1, 1}, {7, 7, 1, 1}, {8, 8, 2, 2}, {632, 192, 80, 25}, {639, 199, 80, 25}};
  ScopedMemoryConsole console;
  for (const Case& c : cases) console->MouseRaw(c.x, c.y, 0);
  for (const Case& c : cases) {
    MouseStatus();
    EXPECT_EQ(MouseColumn, c.column) << c.x;
    EXPECT_EQ(MouseRow, c.row) << c.y;
  }
}

// While bit 4 is set the flags keep their last values, so the order of steps matters: 5 gives left
// down after 1, but not after 4.
TEST(MouseTest, ButtonFlagsFollowStateAndMiddleButtonFreezesThem) {
  struct Step {
    int buttons, left, right;
  } steps[] = {{1, 1, 0}, {5, 1, 0}, {0, 0, 0}, {4, 0, 0}, {5, 0, 0},
               {2, 0, 1}, {3, 1, 1}, {7, 1, 1}, {0, 0, 0}};
  ScopedMemoryConsole console;
  for (const Step& s : steps) console->Mouse(1, 1, s.buttons);
  for (const Step& s : steps) {
    MouseStatus();
    EXPECT_EQ(MouseLeftDown, s.left) << "buttons " << s.buttons;
    EXPECT_EQ(MouseRightDown, s.right) << "buttons " << s.buttons;
  }
}

TEST(MouseTest, WheelNotchesAreSeenByOneStatusAndDroppedByAScreenThatOpens) {
  ScopedMemoryConsole console;
  int status, buttons;
  MouseReset(status, buttons);
  MousePresent = 1;
  console->Wheel(3, 4, 2).Mouse(3, 5, 0).Wheel(3, 5, -1, 1);
  MouseStatus();
  EXPECT_EQ(MouseWheel, 2);
  EXPECT_EQ(MouseRow, 3);
  EXPECT_EQ(MouseColumn, 4);
  EXPECT_EQ(MouseLeftDown, 0);
  MouseStatus();
  EXPECT_EQ(MouseWheel, 0) << "a turn is reported once";
  MouseStatus();
  EXPECT_EQ(MouseWheel, -1);
  EXPECT_EQ(MouseLeftDown, 1) << "the buttons as the report has them";
  IgnoreEarlierPresses();
  EXPECT_EQ(MouseWheel, 0);
  ResetMouseState();
  EXPECT_EQ(MouseWheel, 0);
}

}  // namespace
}  // namespace bastidy
