/*
 * Runs MessageBox from scripted keys and mouse events, and checks the layout from snapshots taken
 * while the box is open. The call returns only once something dismisses the box, so each script is
 * queued before it and ends with the event that should close it; ScriptDone then shows that
 * nothing closed the box early. Screen page, colours, pointer and snapshot list are shared state,
 * and snapshots pile up over the passes of a loop, so loops look at the latest ones. The mouse
 * tests add a visible pointer and their own dialog colours.
 */
#include "ui/dialogs/message_box.h"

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

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The colours must be set before the clear, which fills the page with 0x1F; tests look for
    // that value around the box.
    SetColors(15, 1);
    ClearScreen();
  }
  // A missing snapshot makes at() throw instead of reading past the end of the list.
  const ScreenSnapshot& Shot(std::size_t i) { return console->Snapshots().at(i); }
  ScopedMemoryConsole console;
};

TEST_F(MessageBoxTest, LaysOutTheNoProceduresMessage) {
  // Keys waiting when the box opens are discarded, so the idle poll comes first to end that; an
  // Enter without it would be lost.
  console->Idle().Snapshot().Key("\r");
  MessageBox("No SUBs/FUNCTIONs to Organize!");
  ASSERT_EQ(console->Snapshots().size(), 1u);
  const ScreenSnapshot& shot = Shot(0);

  // The 30-character message gives an interior of 30 + 14 = 44 columns, with the borders in
  // columns 18 and 63.
  ExpectFramedBox(shot, 10, 18, 4, 44, 0x70);
  EXPECT_EQ(shot.Text(11, 19, 62),
            Repeat(' ', 6) + "No SUBs/FUNCTIONs to Organize!" + Repeat(' ', 8));
  EXPECT_EQ(shot.Text(12, 18, 63), kTeeLeft + Repeat(kHorizontal, 44) + kTeeRight);
  EXPECT_EQ(shot.Text(13, 19, 62), Repeat(' ', 19) + "< OK >" + Repeat(' ', 19));
  EXPECT_EQ(shot.display.cursorRow, 13);
  EXPECT_EQ(shot.display.cursorColumn, 42);
  EXPECT_TRUE(shot.display.cursorVisible);
  // Cells just above, left of and below the box with its shadow keep the background colour, so
  // nothing is drawn outside it.
  EXPECT_EQ(shot.Attribute(9, 18), 0x1F);
  EXPECT_EQ(shot.Attribute(10, 17), 0x1F);
  EXPECT_EQ(shot.Attribute(16, 40), 0x1F);
  EXPECT_TRUE(console->ScriptDone());
}

TEST_F(MessageBoxTest, PutsTheScreenBackAndLeavesTheScreenColours) {
  ScreenFg = 7;
  ScreenBg = 0;
  PaintPattern();
  // Colours unlike ScreenFg and ScreenBg: the box should leave 0x07 behind, not bring back the
  // caller's 0x32.
  SetColors(2, 3);
  const auto before = PageZero();
  console->Idle().Key("\x1b");
  MessageBox("Saved");
  EXPECT_EQ(PageZero(), before);
  EXPECT_EQ(CurrentAttribute(), 0x07);
  EXPECT_TRUE(TheDisplay.cursorVisible);
  EXPECT_EQ(CursorRow(), 13) << "the cursor stays on the button";
  EXPECT_EQ(CursorColumn(), 42);
}

TEST_F(MessageBoxTest, OddLengthIsLaidOutAsTheNextEvenLengthWithATrailingBlank) {
  const int lengths[] = {1, 31, 61};
  for (int length : lengths) {
    std::string message;
    for (int i = 0; i < length; ++i) message += static_cast<char>('a' + i % 26);
    console->Idle().Snapshot().Key("\r").Idle().Snapshot().Key("\r");
    MessageBox(message);
    // The same text with the blank added by hand has an even length and serves as the reference
    // picture for the odd one.
    MessageBox(message + ' ');
    const auto& shots = console->Snapshots();
    ASSERT_EQ(shots.size() % 2, 0u);
    const ScreenSnapshot& odd = shots[shots.size() - 2];
    const ScreenSnapshot& even = shots.back();
    EXPECT_EQ(PageZero(odd), PageZero(even)) << length;
    EXPECT_EQ(odd.display.cursorColumn, even.display.cursorColumn) << length;
  }
}

TEST_F(MessageBoxTest, LayoutFollowsTheLengthAndLongMessagesAreCutToFit) {
  struct Case {
    int length;
    int laidOut;  // after padding or cutting
    // The left border is 33 - laidOut / 2. At 62 characters it stands in column 2, the right
    // border in 79 and the shadow in 80, so a longer message would not fit the screen.
    int left;
  } cases[] = {{0, 0, 33}, {2, 2, 32}, {36, 36, 15}, {62, 62, 2}, {63, 62, 2}, {100, 62, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string message;
    for (int i = 0; i < c.length; ++i) message += static_cast<char>('0' + i % 10);
    console->Idle().Snapshot().Key("\r");
    MessageBox(message);
    const ScreenSnapshot& shot = console->Snapshots().back();
    // Half the text moves the border left by as much as it adds here, so the button starts in
    // column 38 for each length: 15 + 18 + 5 and 2 + 31 + 5 both give 38.
    const int button = c.left + c.laidOut / 2 + 5;
    ExpectFramedBox(shot, 10, c.left, 4, c.laidOut + 14, 0x70);
    EXPECT_EQ(shot.Text(11, c.left + 7, c.left + 6 + c.laidOut), message.substr(0, c.laidOut));
    EXPECT_EQ(shot.Text(11, c.left + 7 + c.laidOut, c.left + c.laidOut + 14), Repeat(' ', 8));
    EXPECT_EQ(shot.Text(13, button, button + 5), "< OK >");
    EXPECT_EQ(shot.display.cursorColumn, button + 4);
  }
}

TEST_F(MessageBoxTest, KeysTypedBeforeTheBoxAreThrownAway) {
  // Either of the first two keys would dismiss the box if it were kept, and the snapshot and the
  // last Enter would then stay unused.
  console->Keys("\r\x1b").Idle().Snapshot().Key("\r");
  MessageBox("Done");
  ASSERT_EQ(console->Snapshots().size(), 1u);
  EXPECT_EQ(Shot(0).Text(11, 38, 41), "Done");
  EXPECT_TRUE(console->ScriptDone());
}

TEST_F(MessageBoxTest, OnlyEnterAndEscDismiss) {
  const std::string ignored[] = {"a",
                                 "\t",
                                 " ",
                                 ExtendedKey(kScanUp),
                                 ExtendedKey(kScanShiftTab),
                                 "\n",
                                 ExtendedKey(kScanF1),
                                 ExtendedKey(kKeyEnter)};
  for (const char* dismiss : {"\r", "\x1b"}) {
    // One snapshot before the ignored keys and one after them; if a key in between closed the box,
    // the script would be left unfinished.
    console->Idle().Snapshot();
    for (const std::string& key : ignored) console->Key(key);
    console->Snapshot().Key(dismiss);
    const auto before = PageZero();
    MessageBox("Done");
    const auto& shots = console->Snapshots();
    const ScreenSnapshot& first = shots[shots.size() - 2];
    const ScreenSnapshot& last = shots.back();
    EXPECT_EQ(PageZero(first), PageZero(last)) << "ignored keys changed the box";
    EXPECT_EQ(last.display.cursorColumn, first.display.cursorColumn);
    EXPECT_EQ(last.Text(13, 38, 43), "< OK >");
    EXPECT_TRUE(console->ScriptDone());
    EXPECT_EQ(PageZero(), before);
  }
}

TEST_F(MessageBoxTest, KeysAloneDriveItWithoutAMouseDriver) {
  int status = 0;
  int buttons = 0;
  MouseReset(status, buttons);  // a driver answers, but the program found none
  ASSERT_EQ(MousePresent, 0);
  // Counted after the reset, so that only pointer changes made by the box itself can show up.
  const int changes = console->PointerVisibilityChanges();
  console->Idle().Idle(3).Key("\r");
  MessageBox("Done");
  EXPECT_EQ(console->MouseReads(), 0);
  EXPECT_EQ(console->PointerVisibilityChanges(), changes);
  // The level is below zero, which means hidden, because MouseShow was not called after the reset.
  EXPECT_EQ(PointerLevel(), -1);
  EXPECT_GT(console->ClockMilliseconds(), 0) << "idle passes rest instead of spinning";
}

// "Done" lays out with the button at row 13, columns 38-43; 38-44 answer the
// mouse. The dialog colours are set apart from the usual ones so that a
// pressed button shows the two swapped.
class MessageBoxMouseTest : public MessageBoxTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, as it clears the screen in the usual colours; the dialog
    // colours and the pointer are then added on top.
    MessageBoxTest::SetUp();
    DialogFg = 1;
    DialogBg = 3;
    InstallMouse();
  }
  // Foreground 1 on background 3 is 3 * 16 + 1 = 0x31; swapped, it is 1 * 16 + 3 = 0x13.
  static constexpr int kNormal = 0x31;
  static constexpr int kPressed = 0x13;
};

TEST_F(MessageBoxMouseTest, ReleaseOnTheButtonOrTheColumnAfterItDismisses) {
  PaintPattern();
  const auto before = PageZero();
  for (int column = 38; column <= 44; ++column) {
    SCOPED_TRACE(column);
    // Each pass closes its box with a click, so the next pass must first wait out the double-click
    // time or its press would be ignored.
    console->Idle(kPollsPastDoubleClick).Mouse(13, column, 1).Snapshot().Mouse(13, column, 0);
    MessageBox("Done");
    const ScreenSnapshot& held = console->Snapshots().back();
    EXPECT_EQ(OffColour(held, 13, 38, 43, kPressed), 0);
    EXPECT_EQ(held.Attribute(13, 37), kNormal);
    // Column 44 answers the mouse but is not part of the button's picture, so it keeps its normal
    // colour even when pressed.
    EXPECT_EQ(held.Attribute(13, 44), kNormal);
    EXPECT_TRUE(held.pointerVisible);
    EXPECT_TRUE(console->ScriptDone());
    EXPECT_EQ(PageZero(), before);
    EXPECT_EQ(CurrentAttribute(), 0x1F);
    EXPECT_EQ(PointerLevel(), -1) << "one hide on the way out";
  }
}

TEST_F(MessageBoxMouseTest, PressesElsewhereOrWithTheRightButtonDoNothing) {
  struct Press {
    int row, column, buttons;
  } presses[] = {{13, 37, 1}, {13, 45, 1}, {12, 40, 1}, {14, 40, 1}, {13, 40, 2}};
  for (const Press& p : presses) {
    SCOPED_TRACE(testing::Message() << p.row << "," << p.column << " buttons " << p.buttons);
    console->Idle().Snapshot().Mouse(p.row, p.column, p.buttons).Mouse(p.row, p.column, 0);
    console->Snapshot().Key("\r");
    MessageBox("Done");
    const auto& shots = console->Snapshots();
    EXPECT_EQ(PageZero(shots[shots.size() - 2]), PageZero(shots.back()));
    EXPECT_EQ(OffColour(shots.back(), 13, 38, 43, kNormal), 0);
    EXPECT_TRUE(console->ScriptDone());
  }
}

TEST_F(MessageBoxMouseTest, DragOffRestoresTheButtonAndDragBackPressesItAgain) {
  console->Idle().Mouse(13, 40, 1).Snapshot();
  console->Mouse(13, 45, 1).Snapshot();
  console->Mouse(13, 41, 1).Snapshot();
  // Released in column 44, which still counts as the button, so this closes the box without a key.
  console->Mouse(13, 44, 0);
  MessageBox("Done");
  ASSERT_EQ(console->Snapshots().size(), 3u);
  const int expected[] = {kPressed, kNormal, kPressed};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(OffColour(Shot(i), 13, 38, 43, expected[i]), 0);
    EXPECT_EQ(Shot(i).Text(13, 38, 43), "< OK >");
    EXPECT_TRUE(Shot(i).pointerVisible);
    EXPECT_EQ(Shot(i).display.cursorColumn, 42) << "the cursor stays on the button";
  }
  EXPECT_TRUE(console->ScriptDone());
  EXPECT_EQ(PointerLevel(), -1);
}

TEST_F(MessageBoxMouseTest, ReleaseAfterDraggingOffKeepsTheBoxOpen) {
  // The release happens one row below the button, so the box must still be open to use up the
  // Enter that follows.
  console->Idle().Mouse(13, 40, 1).Mouse(14, 40, 1).Mouse(14, 40, 0).Snapshot().Key("\r");
  MessageBox("Done");
  ASSERT_EQ(console->Snapshots().size(), 1u);
  EXPECT_EQ(Shot(0).Text(13, 38, 43), "< OK >");
  EXPECT_EQ(OffColour(Shot(0), 13, 38, 43, kNormal), 0);
  EXPECT_TRUE(console->ScriptDone());
}

// Presses that belong to the screen before the box: a button still held as
// the box appears, and the second click of a double-click whose first click
// closed the box before. Each is ignored up to its release; only a fresh
// click dismisses the box.
TEST_F(MessageBoxMouseTest, ActsOnlyOnAPressMadeOnIt) {
  struct Case {
    const char* name;
    bool heldBefore;       // the button is down when the box is drawn
    bool clickedBefore;    // a click closed the box before this one
    int pollsBeforeClick;  // idle polls between the leftover and the fresh click
  };
  const Case cases[] = {
      {"HeldAsItAppears", true, false, 0},
      {"SecondClickOfADoubleClick", false, true, kPollsPastDoubleClick},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.clickedBefore) {
      // No idle polls follow this release, so the next press in the script falls within the
      // double-click time.
      console->Idle(kPollsPastDoubleClick).Mouse(13, 40, 1).Mouse(13, 40, 0);
      MessageBox("Done");
    }
    if (c.heldBefore) {
      console->Mouse(13, 40, 1);
      // Reading the status uses up the scripted press before the box exists, so the button is
      // already down when the box is drawn.
      MouseStatus();
    }
    // An index rather than a reference, because the snapshots of earlier cases stay in the list.
    const std::size_t first = console->Snapshots().size();
    if (c.heldBefore) console->Mouse(13, 40, 1);
    // The leftover press is pictured while held and again after its release; both must show the
    // button in its normal colours.
    console->Mouse(13, 40, 1).Snapshot().Mouse(13, 40, 0).Snapshot();
    // After a held button the fresh click may follow at once, while after a double-click it has to
    // wait until the double-click time is over.
    console->Idle(c.pollsBeforeClick).Mouse(13, 41, 1).Mouse(13, 41, 0);
    MessageBox("Done");
    EXPECT_TRUE(console->ScriptDone()) << "dismissed only by the fresh click";
    ASSERT_EQ(console->Snapshots().size(), first + 2);
    for (std::size_t i = first; i < first + 2; ++i) {
      EXPECT_EQ(Shot(i).Text(13, 38, 43), "< OK >");
      EXPECT_EQ(OffColour(Shot(i), 13, 38, 43, kNormal), 0) << "never shown pressed";
    }
  }
}

TEST_F(MessageBoxMouseTest, AClickWellAfterTheBoxBeforeCounts) {
  // Two boxes closed by clicks further apart than a double-click: both count.
  console->Idle(kPollsPastDoubleClick).Mouse(13, 40, 1).Mouse(13, 40, 0);
  MessageBox("Done");
  console->Idle(kPollsPastDoubleClick).Mouse(13, 40, 1).Mouse(13, 40, 0);
  MessageBox("Done");
  EXPECT_TRUE(console->ScriptDone());
}

}  // namespace
}  // namespace bastidy
