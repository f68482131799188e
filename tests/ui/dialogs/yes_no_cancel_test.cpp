/*
 * Runs the Yes/No/Cancel dialog against a scripted console and checks its answers: 1, 0 and -1. A
 * test queues the whole script first, because Ask blocks until the dialog closes; snapshots queued
 * between inputs record the screen while it is open, and checks run after it returns. Snapshots
 * pile up for the life of a fixture, so loops look at the latest ones or remember where theirs
 * begin. The second fixture repeats the setup with a mouse and distinct dialog colours.
 */
#include "ui/dialogs/yes_no_cancel.h"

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

// 35 characters: the box spans columns 22-59; "< Yes >" 24-30, "< No >"
// 36-41, "< Cancel >" 48-57 on row 12.
const std::string kDividers = "Use Dividers between SUB/Functions?";

class AskYesNoCancelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Gives the screen outside the box a known attribute, 0x1F, that differs from the dialog's
    // 0x70.
    SetColors(15, 1);
    ClearScreen();
  }
  int Ask(const std::string& prompt = kDividers) {
    // 99 is none of the three answers, so a dialog that never sets its result is noticed.
    int answer = 99;
    AskYesNoCancel(prompt, answer);
    return answer;
  }
  const ScreenSnapshot& Shot(std::size_t i) { return console->Snapshots().at(i); }
  ScopedMemoryConsole console;
};

TEST_F(AskYesNoCancelTest, LaysOutTheDividersQuestion) {
  // The dialog discards keys until a poll finds none. Idle() supplies that empty poll; without it
  // the Enter would be thrown away too.
  console->Idle().Snapshot().Key("\r");
  EXPECT_EQ(Ask(), 1);
  ASSERT_EQ(console->Snapshots().size(), 1u);
  const ScreenSnapshot& shot = Shot(0);
  // The interior is the 35 characters plus one blank, 36 columns, which puts the right border in
  // column 22 + 36 + 1 = 59. The box covers rows 9-13 and its shadow row 14.
  ExpectFramedBox(shot, 9, 22, 4, 36, 0x70);
  EXPECT_EQ(shot.Text(10, 23, 58), kDividers + " ");
  EXPECT_EQ(shot.Text(11, 22, 59), kTeeLeft + Repeat(kHorizontal, 36) + kTeeRight);
  EXPECT_EQ(shot.Text(12, 23, 58), " < Yes >     < No >      < Cancel > ");
  EXPECT_EQ(shot.display.cursorRow, 12);
  EXPECT_EQ(shot.display.cursorColumn, 25);
  EXPECT_TRUE(shot.display.cursorVisible);
  // Row 8 lies just above the box and row 15 just below its shadow, so both must keep the
  // background colour.
  EXPECT_EQ(shot.Attribute(8, 22), 0x1F);
  EXPECT_EQ(shot.Attribute(15, 40), 0x1F);
  EXPECT_TRUE(console->ScriptDone());
}

TEST_F(AskYesNoCancelTest, TabMovesTheFocusAndEnterOrEscAnswers) {
  const std::string tab = "\t";
  const std::string up = ExtendedKey(kScanUp);
  const std::string down = ExtendedKey(kScanDown);
  const std::string left = ExtendedKey(kScanLeft);
  const std::string right = ExtendedKey(kScanRight);
  const std::string shiftTab = ExtendedKey(kScanShiftTab);
  // Tab goes round Yes, No, Cancel and back to Yes, and Esc gives -1 wherever the focus is. The
  // last two cases show that letters, space, arrows and Shift+Tab neither answer nor move the
  // focus.
  struct Case {
    std::vector<std::string> keys;
    int answer;
  } cases[] = {
      {{"\r"}, 1},
      {{tab, "\r"}, 0},
      {{tab, tab, "\r"}, -1},
      {{tab, tab, tab, "\r"}, 1},
      {{"\x1b"}, -1},
      {{tab, "\x1b"}, -1},
      {{tab, tab, tab, "\x1b"}, -1},
      {{"y", "n", "c", "Y", "N", "C", " ", up, down, left, right, shiftTab, "\r"}, 1},
      {{tab, "c", "y", shiftTab, left, up, "\r"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    console->Idle();
    for (const std::string& key : c.keys) console->Key(key);
    EXPECT_EQ(Ask(), c.answer);
    EXPECT_TRUE(console->ScriptDone());
  }
}

TEST_F(AskYesNoCancelTest, TheCursorAloneShowsTheFocus) {
  console->Idle().Snapshot();
  for (int i = 0; i < 3; ++i) console->Key("\t").Snapshot();
  console->Key("\r");
  EXPECT_EQ(Ask(), 1);
  ASSERT_EQ(console->Snapshots().size(), 4u);
  // The opening position is one column left of where Tab later puts the cursor for Yes, so a full
  // round ends in 26, not 25.
  const int columns[] = {25, 38, 50, 26};  // blank before "Yes", then "N", "C", "Y"
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Shot(i).display.cursorRow, 12);
    EXPECT_EQ(Shot(i).display.cursorColumn, columns[i]);
    EXPECT_TRUE(Shot(i).display.cursorVisible);
    EXPECT_EQ(PageZero(Shot(i)), PageZero(Shot(0))) << "no colour or text changes";
  }
}

TEST_F(AskYesNoCancelTest, KeysTypedBeforeThePromptAreThrownAway) {
  // Of the early keys, Esc would have answered -1, and a surviving Tab would have moved the focus
  // on to Cancel. Only the later Tab and Enter count, giving 0.
  console->Keys("\x1b\t").Idle().Keys("\t\r");
  EXPECT_EQ(Ask(), 0);
  EXPECT_TRUE(console->ScriptDone());
}

TEST_F(AskYesNoCancelTest, PutsTheScreenBackAndLeavesTheScreenColours) {
  ScreenFg = 7;
  ScreenBg = 0;
  PaintPattern();
  // Differs from ScreenFg and ScreenBg, to show that the dialog leaves those colours current and
  // not the ones it was called with.
  SetColors(2, 3);
  const auto before = PageZero();
  console->Idle().Keys("\t\r");
  EXPECT_EQ(Ask(), 0);
  EXPECT_EQ(PageZero(), before);
  EXPECT_EQ(CurrentAttribute(), 0x07);
  EXPECT_TRUE(TheDisplay.cursorVisible);
  // Cells are put back but the cursor is not: it stays on the "N" of the button last in focus.
  EXPECT_EQ(CursorRow(), 12);
  EXPECT_EQ(CursorColumn(), 38);
}

TEST_F(AskYesNoCancelTest, PromptLengthsOutsideTheLayoutAreFittedToTheScreen) {
  // Prompts are filled out to 24 characters or cut to 75. At 75 the interior is 76 wide, so the
  // right border falls in column 79 and the shadow in 80, the last column.
  struct Case {
    int length;
    int laidOut;  // after filling out or cutting
    int left, no, cancel;
  } cases[] = {
      {0, 24, 28, 37, 43},  {23, 24, 28, 37, 43}, {24, 24, 28, 37, 43},
      {34, 34, 22, 36, 47}, {36, 36, 22, 37, 49}, {37, 37, 21, 36, 49},
      {75, 75, 2, 36, 68},  {76, 75, 2, 36, 68},  {200, 75, 2, 36, 68},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string prompt;
    for (int i = 0; i < c.length; ++i) prompt += static_cast<char>('0' + i % 10);
    console->Idle().Snapshot().Key("\r");
    EXPECT_EQ(Ask(prompt), 1);
    const ScreenSnapshot& shot = console->Snapshots().back();
    const int width = c.laidOut + 1;
    ExpectFramedBox(shot, 9, c.left, 4, width, 0x70);
    std::string shown = prompt.substr(0, c.laidOut);
    shown.resize(static_cast<std::size_t>(width), ' ');
    EXPECT_EQ(shot.Text(10, c.left + 1, c.left + width), shown);
    EXPECT_EQ(shot.Text(12, c.left + 2, c.left + 8), "< Yes >");
    EXPECT_EQ(shot.Text(12, c.no, c.no + 5), "< No >");
    EXPECT_EQ(shot.Text(12, c.cancel, c.cancel + 9), "< Cancel >");
    // Cancel keeps one blank between itself and the right border at any width.
    EXPECT_EQ(shot.Text(12, c.cancel + 10, c.cancel + 11), std::string(" ") + kVertical);
    EXPECT_EQ(shot.display.cursorColumn, c.left + 3);
  }
}

TEST_F(AskYesNoCancelTest, KeysAloneDriveItWithoutAMouseDriver) {
  int status = 0;
  int buttons = 0;
  MouseReset(status, buttons);  // a driver answers, but the program found none
  ASSERT_EQ(MousePresent, 0);
  // Counted after the reset, so that a difference later can only come from the dialog.
  const int changes = console->PointerVisibilityChanges();
  console->Idle().Idle(3).Keys("\t\t\r");
  EXPECT_EQ(Ask(), -1);
  EXPECT_EQ(console->MouseReads(), 0);
  EXPECT_EQ(console->PointerVisibilityChanges(), changes);
  EXPECT_EQ(PointerLevel(), -1);
  EXPECT_GT(console->ClockMilliseconds(), 0) << "idle passes rest instead of spinning";
}

// The dialog colours are set apart from the usual ones so that a pressed
// button shows the two swapped.
class AskYesNoCancelMouseTest : public AskYesNoCancelTest {
 protected:
  void SetUp() override {
    // The base setup must come first, since it clears the screen; the pointer is shown only
    // afterwards.
    AskYesNoCancelTest::SetUp();
    DialogFg = 1;
    DialogBg = 3;
    InstallMouse();
  }
  // Background 3 and foreground 1 give 0x31; swapped they give 0x13.
  static constexpr int kNormal = 0x31;
  static constexpr int kPressed = 0x13;

  // The mouse area can be wider than the text: Yes also answers in column 23 and Cancel in 58, the
  // blanks next to the borders, while No answers on its text alone.
  struct Button {
    const char* name;
    int first, last;          // the columns that answer the mouse
    int textFirst, textLast;  // where the button's text is
    int answer;
  };
  static constexpr Button kButtons[] = {
      {"Yes", 23, 30, 24, 30, 1},
      {"No", 36, 41, 36, 41, 0},
      {"Cancel", 48, 58, 48, 57, -1},
  };

  // Checks that exactly the pressed button (or none) shows pressed.
  static void ExpectPressed(const ScreenSnapshot& shot, const Button* pressed) {
    for (const Button& b : kButtons) {
      // Compares addresses, so pressed has to point into kButtons itself; a copy would match no
      // button.
      int colour = &b == pressed ? kPressed : kNormal;
      EXPECT_EQ(OffColour(shot, 12, b.textFirst, b.textLast, colour), 0) << b.name;
    }
  }
};

TEST_F(AskYesNoCancelMouseTest, AClickAnswersThatButtonWhateverTheFocus) {
  PaintPattern();
  const auto before = PageZero();
  for (const Button& b : kButtons) {
    for (int column = b.first; column <= b.last; ++column) {
      SCOPED_TRACE(testing::Message() << b.name << " column " << column);
      // Tab puts the focus on No, so the answers for Yes and Cancel can only come from the click.
      // The snapshot sits between press and release, while the button shows pressed.
      console->Idle(kPollsPastDoubleClick)
          .Key("\t")
          .Mouse(12, column, 1)
          .Snapshot()
          .Mouse(12, column, 0);
      EXPECT_EQ(Ask(), b.answer);
      ExpectPressed(console->Snapshots().back(), &b);
      EXPECT_TRUE(console->Snapshots().back().pointerVisible);
      EXPECT_TRUE(console->ScriptDone());
      EXPECT_EQ(PageZero(), before);
      EXPECT_EQ(CurrentAttribute(), 0x1F);
      // Only the first pass starts with the pointer shown; later ones start at -1. A hide without
      // its matching show would push the level lower on each pass.
      EXPECT_EQ(PointerLevel(), -1) << "one hide on the way out";
    }
  }
}

TEST_F(AskYesNoCancelMouseTest, PressesOffTheButtonsDoNothing) {
  // Both borders, the columns just beside the buttons' mouse areas, the rows above and below, and
  // last a different mouse button on Yes itself.
  struct Press {
    int row, column, buttons;
  } presses[] = {{12, 22, 1}, {12, 31, 1}, {12, 35, 1}, {12, 42, 1}, {12, 47, 1},
                 {12, 59, 1}, {11, 26, 1}, {13, 26, 1}, {12, 26, 2}};
  for (const Press& p : presses) {
    SCOPED_TRACE(testing::Message() << p.row << "," << p.column << " buttons " << p.buttons);
    console->Idle().Snapshot().Mouse(p.row, p.column, p.buttons).Mouse(p.row, p.column, 0);
    // Tab and Enter give 0 only if the dialog is still open with the focus on Yes.
    console->Snapshot().Keys("\t\r");
    EXPECT_EQ(Ask(), 0) << "the focus did not move either";
    const auto& shots = console->Snapshots();
    EXPECT_EQ(PageZero(shots[shots.size() - 2]), PageZero(shots.back()));
    EXPECT_EQ(shots.back().display.cursorColumn, 25);
    EXPECT_TRUE(console->ScriptDone());
  }
}

TEST_F(AskYesNoCancelMouseTest, TheWheelDoesNothing) {
  console->Idle().Snapshot();
  for (const Button& b : kButtons) console->Wheel(12, b.first, 1).Wheel(12, b.first, -2);
  console->Mouse(12, 5, 0).Snapshot().Keys("\t\r");
  EXPECT_EQ(Ask(), 0) << "the focus moved by Tab alone";
  const auto& shots = console->Snapshots();
  EXPECT_EQ(PageZero(shots[0]), PageZero(shots[1]));
  EXPECT_EQ(shots[1].display.cursorColumn, shots[0].display.cursorColumn);
  EXPECT_TRUE(console->ScriptDone());
}

TEST_F(AskYesNoCancelMouseTest, DragOffRestoresTheButtonAndDragBackPressesItAgain) {
  for (const Button& b : kButtons) {
    SCOPED_TRACE(b.name);
    // Earlier passes have left snapshots behind, so this pass's three start at this index.
    const std::size_t first = console->Snapshots().size();
    console->Idle(kPollsPastDoubleClick).Mouse(12, b.first, 1).Snapshot();
    // Row 13 is the bottom border, off the button although the column is unchanged. The pointer
    // then comes back at the button's other end, and the release there answers.
    console->Mouse(13, b.first, 1).Snapshot();
    console->Mouse(12, b.last, 1).Snapshot();
    console->Mouse(12, b.last, 0);
    EXPECT_EQ(Ask(), b.answer);
    ASSERT_EQ(console->Snapshots().size(), first + 3);
    ExpectPressed(Shot(first), &b);
    ExpectPressed(Shot(first + 1), nullptr);
    ExpectPressed(Shot(first + 2), &b);
    for (std::size_t i = first; i < first + 3; ++i) {
      EXPECT_TRUE(Shot(i).pointerVisible);
      EXPECT_EQ(Shot(i).display.cursorColumn, 25) << "the cursor keeps showing the focus";
    }
    EXPECT_TRUE(console->ScriptDone());
  }
}

TEST_F(AskYesNoCancelMouseTest, ReleaseAfterDraggingOffKeepsThePromptWaiting) {
  // Pressed on Cancel, dragged to the gap at column 45 and released there. Enter then answers 1,
  // so the press did not take the focus from Yes.
  console->Idle().Mouse(12, 50, 1).Mouse(12, 45, 1).Mouse(12, 45, 0).Snapshot().Key("\r");
  EXPECT_EQ(Ask(), 1);
  ASSERT_EQ(console->Snapshots().size(), 1u);
  ExpectPressed(Shot(0), nullptr);
  EXPECT_TRUE(console->ScriptDone());
}

}  // namespace
}  // namespace bastidy
