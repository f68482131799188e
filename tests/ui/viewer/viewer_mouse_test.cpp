/*
 * Works the file viewer with a scripted mouse: scroll glyphs, status line labels, close box and
 * wheel, and the ways of closing it. The mouse is enabled before ViewTextFile runs, and the queued
 * reports are then taken one by one, with snapshots between them catching the screen while a
 * button is held and after it is let go. Since the viewer returns only when closed, a script ends
 * with Esc or with a click that closes it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "platform/video_memory.h"
#include "tests/support/memory_console.h"
#include "tests/ui/viewer/viewer_fixture.h"
#include "ui/console/console.h"
#include "ui/mouse/mouse.h"
#include "ui/viewer/view_text_file.h"

namespace bastidy {
namespace {

constexpr int kLeftButton = 1;
constexpr int kReleased = 0;
const std::string kEsc(1, kKeyEsc);

// One scroll glyph, found at the same place for both tests below, with the view expected after a
// short click and after a long hold. Lines and offsets count from 1.
struct GlyphCase {
  const char* name;
  int row;
  int column;
  std::string startKey;  // "" for none
  // After a click (the button held for four mouse polls, about 0.1 s).
  int clickTopLine;
  int clickColumnOffset;
  // After the button is held on for a long while.
  int heldTopLine;
  int heldColumnOffset;
  long long minimumMilliseconds;  // the pauses the repeated steps must have taken
};

void PrintTo(const GlyphCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewerScrollGlyph : public ViewerTest, public ::testing::WithParamInterface<GlyphCase> {};

TEST_P(ViewerScrollGlyph, AClickStepsOnce) {
  const GlyphCase& c = GetParam();
  WriteNumberedFile("glyph.txt", 50);
  EnableMouse();
  // Moves the view away from the start first, so that the up and left glyphs have somewhere to go.
  if (!c.startKey.empty()) console->Key(c.startKey);
  for (int i = 0; i < 4; ++i) console->Mouse(c.row, c.column, kLeftButton);
  console->Mouse(c.row, c.column, kReleased).Snapshot().Key(kEsc);
  ViewTextFile("glyph.txt", 0);
  const ScreenSnapshot& shot = console->Snapshots().at(0);
  ExpectPage(shot, 50, c.clickTopLine, c.clickColumnOffset);
  // The pointer must be back on after the step has changed the text area.
  EXPECT_TRUE(shot.pointerVisible);
}

// The first snapshot, still before the repeat delay has passed, must show the single step of a
// click. The 60 polls after it leave enough time to run into the limit, so the second snapshot
// shows where repeating stops.
TEST_P(ViewerScrollGlyph, HeldRepeatsAfterADelayUntilTheEnd) {
  const GlyphCase& c = GetParam();
  WriteNumberedFile("glyph.txt", 50);
  EnableMouse();
  if (!c.startKey.empty()) console->Key(c.startKey);
  // A press and 0.2 s held: short of the repeat delay.
  for (int i = 0; i < 9; ++i) console->Mouse(c.row, c.column, kLeftButton);
  console->Snapshot();
  for (int i = 0; i < 60; ++i) console->Mouse(c.row, c.column, kLeftButton);
  console->Mouse(c.row, c.column, kReleased).Snapshot().Key(kEsc);
  long long before = console->ClockMilliseconds();
  ViewTextFile("glyph.txt", 0);
  ExpectPage(console->Snapshots().at(0), 50, c.clickTopLine, c.clickColumnOffset);
  ExpectPage(console->Snapshots().at(1), 50, c.heldTopLine, c.heldColumnOffset);
  // A lower bound only: the console's clock also moves on for other waiting in the script.
  EXPECT_GE(console->ClockMilliseconds() - before, c.minimumMilliseconds);
}

const std::string kEnd = ExtendedKey(kScanEnd);
const std::string kRight = ExtendedKey(kScanRight);

// The first step belongs to the press, and the minimum time counts the repeats. Down goes from 1
// to 2 and then needs 29 more steps to reach 31; Up goes from 31 to 30 and needs 29 to reach 1.
// Right goes from offset 1 to 6 and needs 13 steps of 5 to reach 71. Left starts at 6 and is at 1
// after the press, so nothing repeats and its minimum is 0.
INSTANTIATE_TEST_SUITE_P(Glyphs, ViewerScrollGlyph,
                         ::testing::Values(
                             // Vertical steps wait a busy pause of 10 ms, sideways ones two clock
                             // ticks, which is more than 55 ms; held on, the steps stop where the
                             // move is no longer possible.
                             GlyphCase{"BorderDown", 23, 76, "", 2, 1, 31, 1, 29 * 10},
                             GlyphCase{"StatusDown", 25, 43, "", 2, 1, 31, 1, 29 * 10},
                             GlyphCase{"BorderUp", 23, 75, kEnd, 30, 1, 1, 1, 29 * 10},
                             GlyphCase{"StatusUp", 25, 42, kEnd, 30, 1, 1, 1, 29 * 10},
                             GlyphCase{"BorderRight", 23, 73, "", 1, 6, 1, 71, 13 * 55},
                             GlyphCase{"StatusRight", 25, 45, "", 1, 6, 1, 71, 13 * 55},
                             GlyphCase{"BorderLeft", 23, 74, kRight, 1, 1, 1, 1, 0},
                             GlyphCase{"StatusLeft", 25, 44, kRight, 1, 1, 1, 1, 0}),
                         [](const ::testing::TestParamInfo<GlyphCase>& info) {
                           return info.param.name;
                         });

// A status line label by its first and last column, both included, and the top line that clicking
// it must lead to.
struct LabelCase {
  const char* name;
  int column;
  int last;
  int topLine;  // after PgDn, then a click on the label
};

void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewerLabel : public ViewerTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(ViewerLabel, ActsWhenReleasedOverIt) {
  const LabelCase& c = GetParam();
  WriteNumberedFile("label.txt", 50);
  EnableMouse();
  console->Extended(kScanPgDn)
      .Mouse(25, c.column, kLeftButton)
      .Mouse(25, c.column + 1, kLeftButton)
      .Snapshot()
      .Mouse(25, c.column + 1, kReleased)
      .Snapshot()
      .Key(kEsc);
  ViewTextFile("label.txt", 0);
  const ScreenSnapshot& held = console->Snapshots().at(0);
  const ScreenSnapshot& after = console->Snapshots().at(1);
  // Held: the label is drawn highlighted (dialog colours swapped).
  for (int col = c.column; col <= c.last; ++col) EXPECT_EQ(held.Attribute(25, col), 0x07) << col;
  // The cells on either side keep the normal colours, so the highlight covers exactly the label.
  EXPECT_EQ(held.Attribute(25, c.column - 1), 0x70);
  EXPECT_EQ(held.Attribute(25, c.last + 1), 0x70);
  // The page is still the old one while the button is down, since the label acts on release.
  ExpectPage(held, 50, 21, 1);
  ExpectPage(after, 50, c.topLine, 1);
  for (int col = 36; col <= 80; ++col) EXPECT_EQ(after.Attribute(25, col), 0x70) << col;
  EXPECT_TRUE(after.pointerVisible);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, ViewerLabel,
    ::testing::Values(LabelCase{"PgUp", 47, 50, 1}, LabelCase{"PgDn", 52, 55, 31},
                      LabelCase{"Home", 58, 61, 1}, LabelCase{"End", 64, 66, 31}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

TEST_F(ViewerTest, LabelLeftWhileHeldDoesNothing) {
  WriteNumberedFile("label.txt", 50);
  EnableMouse();
  console->Mouse(25, 53, kLeftButton)
      .Snapshot()
      .Mouse(12, 40, kLeftButton)
      .Snapshot()
      .Mouse(12, 40, kReleased)
      .Snapshot()
      .Key(kEsc);
  ViewTextFile("label.txt", 0);
  EXPECT_EQ(console->Snapshots().at(0).Attribute(25, 52), 0x07);
  for (int i : {1, 2}) {
    const ScreenSnapshot& shot = console->Snapshots().at(i);
    for (int col = 52; col <= 55; ++col) EXPECT_EQ(shot.Attribute(25, col), 0x70) << i;
    ExpectPage(shot, 50, 1, 1);
  }
}

// The pointer goes from the box to the row below with the button held, which cancels the press.
// The viewer is still open after the release, so the script needs Esc to end it.
TEST_F(ViewerTest, CloseBoxShowsAStarWhileHeld) {
  WriteNumberedFile("box.txt", 5);
  EnableMouse();
  console->Mouse(2, 5, kLeftButton)
      .Snapshot()
      .Mouse(3, 5, kLeftButton)
      .Snapshot()
      .Mouse(3, 5, kReleased)
      .Key(kEsc);
  ViewTextFile("box.txt", 0);
  EXPECT_EQ(console->Snapshots().at(0).Char(2, 5), '*');
  EXPECT_EQ(console->Snapshots().at(0).Attribute(2, 5), 0x70);
  EXPECT_EQ(console->Snapshots().at(1).Char(2, 5), '\xFE') << "moving away puts the box back";
  EXPECT_TRUE(console->Snapshots().at(1).pointerVisible);
}

struct WheelCase {
  const char* name;
  int lines;
  std::vector<std::string> keys;  // typed before the wheel turns
  std::vector<int> turns;         // notches a report, negative away from the user
  int buttons;                    // held while the wheel turns
  int topLine;
};

TEST_F(ViewerTest, WheelNotchesScrollThreeLinesEachAsArrowPresses) {
  const std::string pgDn = ExtendedKey(kScanPgDn);
  const WheelCase cases[] = {
      {"a notch toward the user", 50, {}, {1}, 0, 4},
      {"two reports", 50, {}, {1, 1}, 0, 7},
      {"two notches in one report", 50, {}, {2}, 0, 7},
      {"down and back up", 50, {}, {1, -1}, 0, 1},
      {"up at the top does nothing", 50, {}, {-1}, 0, 1},
      {"at the end down does nothing", 50, {kEnd}, {1}, 0, 31},
      {"up from the end", 50, {kEnd}, {-1}, 0, 28},
      {"down stops at the last line", 50, {pgDn}, {1, 1, 1, 1}, 0, 31},
      {"a page or less does not move", 20, {}, {1}, 0, 1},
      {"ignored while the left button is held", 50, {}, {1}, kLeftButton, 1},
  };
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new console for each case starts with an empty script and no snapshots, so indexes 0 and 1
    // below belong to this case. It must exist before EnableMouse and the scripting that follow.
    ScopedMemoryConsole fresh;
    WriteNumberedFile("wheel.txt", c.lines);
    EnableMouse();
    for (const std::string& key : c.keys) fresh->Key(key);
    fresh->Snapshot();
    for (int turn : c.turns) fresh->Wheel(12, 40, turn, c.buttons);
    fresh->Mouse(12, 40, kReleased).Snapshot().Key(kEsc);
    ViewTextFile("wheel.txt", 0);
    // Shows that the viewer took every queued report and key before it closed.
    EXPECT_TRUE(fresh->ScriptDone());
    const ScreenSnapshot& before = fresh->Snapshots().at(0);
    const ScreenSnapshot& after = fresh->Snapshots().at(1);
    ExpectPage(after, c.lines, c.topLine, 1);
    EXPECT_TRUE(after.pointerVisible);
    // Only the text area moves: frame, glyphs and status line stay.
    for (int row : {2, 23, 24, 25}) EXPECT_EQ(after.Text(row), before.Text(row)) << row;
  }
}

// A way to close the viewer, given as a function that queues its input, and the change it leaves
// in the pointer level. The exit label ends one level lower, as Esc does, while the close box
// leaves the level unchanged.
struct CloseCase {
  const char* name;
  bool mouse;
  std::function<void(MemoryConsole&)> script;
  int pointerLevelChange;  // Esc hides the pointer once more before closing
};

void PrintTo(const CloseCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewerClose : public ViewerTest, public ::testing::WithParamInterface<CloseCase> {};

// The text is put where the viewer draws outside its frame: column 79 and row 24 lie under the
// shadow, row 25 under the status line. A close that restored only the window itself would fail
// the comparison.
TEST_P(ViewerClose, RestoresTheScreenExactly) {
  const CloseCase& c = GetParam();
  WriteNumberedFile("close.txt", 30);
  MoveCursor(3, 79);
  WriteText("AB");
  MoveCursor(24, 5);
  WriteText("under the shadow");
  MoveCursor(25, 1);
  WriteText("bottom row");
  SetColors(4, 2);
  if (c.mouse) EnableMouse();
  // Taken after the text is written and the mouse enabled, so it holds just what the viewer finds
  // on opening.
  Display before = TheDisplay;
  int level = PointerLevel();
  c.script(*console);
  ViewTextFile("close.txt", 0);
  EXPECT_TRUE(console->ScriptDone()) << "the viewer closed before the script ended";
  EXPECT_EQ(std::memcmp(TheDisplay.memory.data(), before.memory.data(), kCellBytes), 0);
  // The viewer leaves 15 on 1 as the current colours, not the 4 on 2 set before it was called.
  EXPECT_EQ(CurrentAttribute(), 0x1F);
  EXPECT_EQ(PointerLevel(), level + c.pointerLevelChange);
}

// The exit label is pressed at its first column, 70, and released at its last, 77, so both ends
// must count as part of it.
INSTANTIATE_TEST_SUITE_P(
    Ways, ViewerClose,
    ::testing::Values(
        CloseCase{"EscWithoutMouse", false,
                  [](MemoryConsole& m) { m.Extended(kScanPgDn).Key(kEsc); }, 0},
        CloseCase{"EscWithMouse", true, [](MemoryConsole& m) { m.Extended(kScanPgDn).Key(kEsc); },
                  -1},
        CloseCase{"ExitLabel", true,
                  [](MemoryConsole& m) { m.Mouse(25, 70, kLeftButton).Mouse(25, 77, kReleased); },
                  -1},
        CloseCase{"CloseBox", true,
                  [](MemoryConsole& m) { m.Mouse(2, 5, kLeftButton).Mouse(2, 5, kReleased); }, 0}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

}  // namespace
}  // namespace bastidy
