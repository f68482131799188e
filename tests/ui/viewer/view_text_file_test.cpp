/*
 * Runs the text file viewer from start to close and checks the screens it draws. Each test writes
 * a file, queues keys with snapshot marks among them, and calls ViewTextFile, which normally
 * returns once the script reaches Esc; the snapshots are examined afterwards. Where loading is cut
 * short by an exception, the live screen is read instead. A wrapping backend tells a scroll from a
 * redraw by planting a mark in display memory.
 */
#include "ui/viewer/view_text_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/console_backend.h"
#include "platform/video_memory.h"
#include "tests/support/memory_console.h"
#include "tests/ui/viewer/viewer_fixture.h"
#include "text/errors.h"
#include "ui/console/console.h"

namespace bastidy {
namespace {

const std::string kDown = ExtendedKey(kScanDown);
const std::string kUp = ExtendedKey(kScanUp);
const std::string kPgDn = ExtendedKey(kScanPgDn);
const std::string kPgUp = ExtendedKey(kScanPgUp);
const std::string kHome = ExtendedKey(kScanHome);
const std::string kEnd = ExtendedKey(kScanEnd);
const std::string kLeft = ExtendedKey(kScanLeft);
const std::string kRight = ExtendedKey(kScanRight);
const std::string kEsc(1, kKeyEsc);

// times must not be negative, since the cast would turn it into a huge count.
std::vector<std::string> Repeat(const std::string& key, int times) {
  return std::vector<std::string>(static_cast<std::size_t>(times), key);
}

// Takes first by value, so the keys are appended to a copy and the caller's list stays as it was.
std::vector<std::string> Then(std::vector<std::string> first,
                              const std::vector<std::string>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// The status line for a name that fits, column 1 to 80.
std::string StatusLineFor(const std::string& shownName) {
  // The name and its separator fill columns 1 to 35, which puts "Keys:" at column 36. For
  // "view.txt" that is 8 + 1 characters and 26 blanks. A name may have at most 34 characters here,
  // because the resize would cut off the separator of a longer one.
  std::string line = shownName + "\xB3";
  line.resize(35, ' ');
  return line + "Keys: \x18\x19\x1B\x1A PgUp PgDn  Home  End   ESC=Exit   ";
}

// A piece of the status line and the screen column, counted from 1, where its first character
// belongs.
struct LabelPlace {
  int column;
  const char* text;
};

// Where the mouse looks for the status line's glyphs and labels.
constexpr LabelPlace kLabelPlaces[] = {
    {36, "Keys: "}, {42, "\x18\x19\x1B\x1A"}, {47, "PgUp"}, {52, "PgDn"}, {58, "Home"},
    {64, "End"},    {70, "ESC=Exit"},
};

// Tests each label by its own column, so a shifted label is reported by position even when the
// rest of the line is right. The last column is inclusive: "PgUp" at 47 ends at 47 + 4 - 1 = 50.
void ExpectLabelsInPlace(const ScreenSnapshot& shot) {
  for (const LabelPlace& place : kLabelPlaces) {
    int last = place.column + static_cast<int>(std::strlen(place.text)) - 1;
    EXPECT_EQ(shot.Text(25, place.column, last), place.text) << "column " << place.column;
  }
}

// Reads the screen as it stands now, both end columns included. It serves the tests in which the
// viewer throws, where no snapshot was scripted.
std::string RowText(int row, int first, int last) {
  std::string text;
  for (int c = first; c <= last; ++c) text += static_cast<char>(CellChar(row, c));
  return text;
}

using ViewTextFileTest = ViewerTest;

TEST_F(ViewTextFileTest, DrawsWindowStatusLineAndFirstPage) {
  WriteFile("view.txt", "first\r\na\tb\fc\r\n\tx\r\n");
  // Right and then Left bring the view back to the first column but draw the text area twice on
  // the way, so the second snapshot shows the same page after a redraw.
  console->Snapshot().Key(kRight).Key(kLeft).Snapshot().Key(kEsc);
  ViewTextFile("view.txt", 4);
  const ScreenSnapshot& shot = console->Snapshots().at(0);

  // Frame rows 2-23, columns 2-78, the close box in the title.
  EXPECT_EQ(shot.Text(2, 2, 7), "\xDA\xC4\xB4\xFE\xC3\xC4");
  EXPECT_EQ(shot.Char(2, 78), '\xBF');
  EXPECT_EQ(shot.Char(12, 2), '\xB3');
  EXPECT_EQ(shot.Char(12, 78), '\xB3');
  EXPECT_EQ(shot.Text(23, 70, 78), "\xC4\xC4\xC4\x1A\x1B\x18\x19\xC4\xD9");
  EXPECT_EQ(shot.Char(23, 2), '\xC0');
  for (int c = 2; c <= 78; ++c) {
    EXPECT_EQ(shot.Attribute(2, c), 0x70) << c;
    EXPECT_EQ(shot.Attribute(23, c), 0x70) << c;
  }
  // The shadow: column 79 from row 3, and row 24 from column 3.
  EXPECT_EQ(shot.Attribute(2, 79), 0x1F);
  for (int r = 3; r <= 24; ++r) EXPECT_EQ(shot.Attribute(r, 79), 0x08) << r;
  for (int c = 3; c <= 79; ++c) EXPECT_EQ(shot.Attribute(24, c), 0x08) << c;
  // 0x1F is the colour 15 on 1 with which the fixture cleared the screen. Finding it here shows
  // that the shadow starts one column to the right of the window's edge.
  EXPECT_EQ(shot.Attribute(24, 2), 0x1F);

  // The text area in the text colour on the dialog background; tabs are
  // three blanks wherever they stand, a form feed one blank.
  EXPECT_EQ(shot.Text(3, 2, 9),
            "\xB3"
            "first  ");
  EXPECT_EQ(shot.Text(4, 3, 12), "a   b c   ");
  EXPECT_EQ(shot.Text(5, 3, 8), "   x  ");
  // The file has three lines, so the fourth text row must be blank over all 75 columns.
  EXPECT_EQ(shot.Text(6, 3, 77), std::string(75, ' '));
  // 0x74 is background 7 with the text colour 4 passed to ViewTextFile: 7 * 16 + 4. On the first
  // page only the five cells of "first" are checked for it.
  for (int c = 3; c <= 7; ++c) EXPECT_EQ(shot.Attribute(3, c), 0x74) << c;
  // A redraw clears the whole area in those colours.
  const ScreenSnapshot& redrawn = console->Snapshots().at(1);
  EXPECT_EQ(redrawn.Text(3, 3, 77), shot.Text(3, 3, 77));
  for (int r = 3; r <= 22; ++r) {
    for (int c = 3; c <= 77; ++c) ASSERT_EQ(redrawn.Attribute(r, c), 0x74) << r << "," << c;
  }

  EXPECT_EQ(shot.Text(25, 1, 80), StatusLineFor("view.txt"));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(shot.Attribute(25, c), 0x70) << c;
  ExpectLabelsInPlace(shot);
  EXPECT_FALSE(shot.display.cursorVisible);
}

// Uses the exception to stop the viewer halfway, then reads the live screen. The notice covers
// only its own cells in 0x70; the rest of row 25 up to column 78 is blank in the text colours, and
// columns 1 and 79 keep the colours of the screen below.
TEST_F(ViewTextFileTest, ReadingLineStandsWhileTheFileLoads) {
  // With errors not ignored a missing file stops the viewer in its loading
  // step, which leaves the loading notice on the screen.
  IgnoreErrors = false;
  try {
    ViewTextFile("missing.bas", 4);
    FAIL() << "a missing file was not reported";
  } catch (const BasicError& error) {
    EXPECT_EQ(error.Number(), kFileNotFound);
  }
  std::string notice = " Reading missing.bas...";
  // The notice starts at column 2, so its last column is its length plus 1: 23 characters end at
  // column 24.
  int last = 1 + static_cast<int>(notice.size());
  EXPECT_EQ(RowText(25, 2, last), notice);
  for (int c = 2; c <= last; ++c) EXPECT_EQ(CellAttribute(25, c), 0x70) << c;
  for (int c = last + 1; c <= 78; ++c) {
    EXPECT_EQ(CellChar(25, c), ' ') << c;
    EXPECT_EQ(CellAttribute(25, c), 0x74) << c;
  }
  EXPECT_EQ(CellAttribute(25, 1), 0x1F);
  EXPECT_EQ(CellAttribute(25, 79), 0x1F);
  EXPECT_EQ(CellChar(23, 73), 0x1A) << "the window is drawn before loading";
}

// A scripted snapshot would come too late, since keys are read only after loading. The first
// screen presented is looked at instead, and it must already hold the frame and the notice but no
// text.
TEST_F(ViewTextFileTest, WindowAndReadingLineAreShownBeforeTheFileLoads) {
  WriteNumberedFile("view.txt", 30);
  console->Key(kEsc);
  ViewTextFile("view.txt", 0);
  ASSERT_FALSE(console->Presented().empty());
  const ScreenSnapshot& shown = console->Presented().front();
  EXPECT_EQ(shown.Text(25, 2, 21), " Reading view.txt...");
  EXPECT_EQ(shown.Char(23, 73), 0x1A);
  EXPECT_EQ(shown.Text(3, 3, 77), std::string(75, ' ')) << "nothing read yet";
}

TEST_F(ViewTextFileTest, CtrlCWhileALargeFileLoadsEndsTheLoading) {
  // Loading reads no key, yet it still listens: the Ctrl-C arrives while the
  // lines are read, and the page is never drawn.
  WriteNumberedFile("big.txt", 20000);
  console->Interrupt();
  EXPECT_THROW(ViewTextFile("big.txt", 0), ProgramInterrupted);
  // The notice still standing and the blank first text cell show that the interrupt took effect
  // during loading, before a page was drawn.
  EXPECT_EQ(RowText(25, 2, 20), " Reading big.txt...");
  EXPECT_EQ(CellChar(3, 3), ' ');
}

// A file length, the keys typed, and the view they must lead to. Both topLine and columnOffset
// count from 1, so 1, 1 is the view on opening.
struct NavigationCase {
  const char* name;
  int lines;
  std::vector<std::string> keys;
  int topLine;
  int columnOffset;
};

// GoogleTest finds this by its name and argument type and prints the case name in messages, in
// place of a dump of the struct's bytes. The other PrintTo functions here do the same.
void PrintTo(const NavigationCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewTextFileNavigation : public ViewerTest,
                               public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(ViewTextFileNavigation, ShowsThePageTheKeysLeadTo) {
  const NavigationCase& c = GetParam();
  WriteNumberedFile("nav.txt", c.lines);
  // The keys wait before the viewer starts: none of them is discarded.
  for (const std::string& key : c.keys) console->Key(key);
  // Queued behind the keys, the snapshot shows the screen once all of them have been handled. Esc
  // must come last, or the viewer would close before it.
  console->Snapshot().Key(kEsc);
  ViewTextFile("nav.txt", 0);
  ExpectPage(console->Snapshots().at(0), c.lines, c.topLine, c.columnOffset);
}

// The text area has 20 rows, so the largest top line is the line count less 19: 31 for 50 lines, 6
// for 25. PgDn adds 20 up to that limit, so 1 goes to 21 and then to 31 instead of 41; PgUp takes
// 20 off but not below 1. Left and Right move the offset by 5 between 1 and 71, so 14 presses of
// Right reach the limit and the other two of the sixteen change nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, ViewTextFileNavigation,
    ::testing::Values(
        NavigationCase{"ShortFileKeepsStill", 10, {kDown, kPgDn, kEnd, kUp, kPgUp, kHome}, 1, 1},
        NavigationCase{"ShortFileShiftsSideways", 10, {kRight, kRight}, 1, 11},
        NavigationCase{"TwentyLinesKeepStill", 20, {kDown, kPgDn, kEnd}, 1, 1},
        NavigationCase{"DownScrollsOneLine", 50, {kDown, kDown}, 3, 1},
        NavigationCase{"DownStopsAtTheLastLine", 25, Repeat(kDown, 8), 6, 1},
        NavigationCase{"UpScrollsBack", 50, {kDown, kDown, kUp}, 2, 1},
        NavigationCase{"UpOnLineOneKeepsStill", 50, {kUp}, 1, 1},
        NavigationCase{"WaitingPgDnTurnsThePage", 50, {kPgDn}, 21, 1},
        NavigationCase{"PgDnNearTheEndEndsWithTheLastLine", 50, {kPgDn, kPgDn}, 31, 1},
        NavigationCase{"PgDnOnTheLastPageKeepsStill", 50, {kPgDn, kPgDn, kPgDn}, 31, 1},
        NavigationCase{"EndShowsTheLastTwenty", 50, {kEnd}, 31, 1},
        NavigationCase{"PgUpGoesBackAPage", 50, {kEnd, kPgUp}, 11, 1},
        NavigationCase{"PgUpFromLineFiveGoesToOne", 50, Then(Repeat(kDown, 4), {kPgUp}), 1, 1},
        NavigationCase{"HomeGoesToLineOne", 50, {kEnd, kHome}, 1, 1},
        NavigationCase{"RightStopsAtOffset71", 10, Repeat(kRight, 16), 1, 71},
        NavigationCase{"LeftAtSixGoesToOne", 10, {kRight, kLeft}, 1, 1},
        NavigationCase{"LeftAtOneKeepsStill", 10, {kLeft}, 1, 1},
        NavigationCase{"SidewaysKeepsTheLine", 50, {kEnd, kRight, kRight, kLeft}, 31, 6},
        NavigationCase{"OtherKeysAreIgnored", 50, {"x", "\r", ExtendedKey(kScanF1), kPgDn}, 21, 1}),
    [](const ::testing::TestParamInfo<NavigationCase>& info) { return info.param.name; });

TEST_F(ViewTextFileTest, EndReachesTheLastOfFortyThousandLines) {
  std::string bytes;
  // Keeps only the six digits of each line, which is all the checks read and makes the file much
  // smaller.
  for (int n = 1; n <= 40000; ++n) bytes += NumberedLine(n).substr(0, 6) + "\r\n";
  WriteFile("big.txt", bytes);
  console->Extended(kScanEnd).Snapshot().Extended(kScanUp).Snapshot().Key(kEsc);
  ViewTextFile("big.txt", 0);
  EXPECT_EQ(console->Snapshots().at(0).Text(3, 3, 8), "039981");
  EXPECT_EQ(console->Snapshots().at(0).Text(22, 3, 8), "040000");
  EXPECT_EQ(console->Snapshots().at(1).Text(3, 3, 8), "039980");
}

// The blanks checked after "one" and "two" show that the line feed itself leaves no character on
// the screen.
TEST_F(ViewTextFileTest, UnixFileShowsOneLinePerRow) {
  WriteFile("unix.txt", "one\ntwo\nthree\n");
  console->Snapshot().Key(kEsc);
  ViewTextFile("unix.txt", 0);
  const ScreenSnapshot& shot = console->Snapshots().at(0);
  EXPECT_EQ(shot.Text(3, 3, 7), "one  ");
  EXPECT_EQ(shot.Text(4, 3, 7), "two  ");
  EXPECT_EQ(shot.Text(5, 3, 7), "three");
  EXPECT_EQ(shot.Text(6, 3, 7), "     ");
}

// Hands every call to the scripted console; when the program takes key
// number markAtKey, it first puts a mark into the text area. A scroll moves
// the mark with the text, a redraw wipes it, and a command that does nothing
// leaves it where it is.
class MarkingBackend final : public ConsoleBackend {
 public:
  // Keeps a reference to inner, which must outlive this object. markAtKey counts from 1.
  MarkingBackend(MemoryConsole& inner, int markAtKey) : inner_(inner), markAtKey_(markAtKey) {}

  int VideoMode() override { return inner_.VideoMode(); }
  bool MouseAvailable() override { return inner_.MouseAvailable(); }
  void SetPointerVisible(bool visible) override { inner_.SetPointerVisible(visible); }
  // An empty string means that no key was waiting and is not counted. The mark is written after
  // the key is taken but before the viewer receives it, so whatever happens to the mark is the
  // work of that key.
  std::string TakeKey() override {
    std::string key = inner_.TakeKey();
    if (!key.empty() && ++keysTaken_ == markAtKey_) {
      // Writes straight into display memory, so the viewer does not know of the mark and cannot
      // put it back when it redraws.
      TheDisplay.memory[CellOffset(kMarkRow, kMarkColumn)] = '#';
    }
    return key;
  }
  MouseReport ReadMouse() override { return inner_.ReadMouse(); }
  MouseReport SettleMouse() override { return inner_.SettleMouse(); }
  std::uint32_t Ticks() override { return inner_.Ticks(); }
  void WaitForInput(int milliseconds) override { inner_.WaitForInput(milliseconds); }
  void Pause(int milliseconds) override { inner_.Pause(milliseconds); }
  // The one call not passed on to the scripted console; the tests using this backend look at
  // snapshots, not at presented screens.
  void Flush() override {}
  bool InterruptRequested() override { return inner_.InterruptRequested(); }

  // Row 12 leaves room for the mark to move either way within rows 3 to 22. Column 77 is the last
  // text column, and the 156-character numbered lines reach it at every offset up to 71, so a
  // redraw always covers the mark with a letter.
  static constexpr int kMarkRow = 12;
  static constexpr int kMarkColumn = 77;

 private:
  MemoryConsole& inner_;
  int markAtKey_;
  int keysTaken_ = 0;
};

// One command and the row where the mark must end up: 11 or 13 after a scroll by one line, 12 if
// the text area was not touched.
struct MarkCase {
  const char* name;
  int lines;
  std::vector<std::string> keys;  // the mark goes in as the last one is taken
  int markRow;                    // 0: the text area was drawn again
};

void PrintTo(const MarkCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewTextFileRedraw : public ViewerTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(ViewTextFileRedraw, ScrollsRedrawsOrLeavesTheTextArea) {
  const MarkCase& c = GetParam();
  WriteNumberedFile("mark.txt", c.lines);
  for (const std::string& key : c.keys) console->Key(key);
  console->Snapshot().Key(kEsc);
  // The number of keys is also the number of the last key, so earlier keys only bring the viewer
  // to the wanted position. In "UpScrollsDown" the mark goes in at Up, after Down has already
  // scrolled.
  MarkingBackend marking(*console, static_cast<int>(c.keys.size()));
  SetBackend(&marking);
  ViewTextFile("mark.txt", 0);
  // marking is a local object and dies with this test body, so the fixture's console must be put
  // back before then; otherwise the backend pointer would be left dangling.
  SetBackend(&*console);

  const ScreenSnapshot& shot = console->Snapshots().at(0);
  // Each row must hold the mark exactly when it is the expected one, so a markRow of 0, which
  // matches no row, demands that the mark is gone.
  for (int row = 3; row <= 22; ++row) {
    EXPECT_EQ(shot.Char(row, MarkingBackend::kMarkColumn) == '#', row == c.markRow) << row;
  }
}

// Commands that cannot move the view must leave the mark at row 12, which also rules out a
// needless redraw of the same page. "RightAtTheLimit" needs 15 keys: 14 steps of 5 lead from
// offset 1 to 71, and the mark goes in with the fifteenth.
INSTANTIATE_TEST_SUITE_P(
    Keys, ViewTextFileRedraw,
    ::testing::Values(
        MarkCase{"DownScrollsUp", 50, {kDown}, 11}, MarkCase{"UpScrollsDown", 50, {kDown, kUp}, 13},
        MarkCase{"PgDnRedraws", 50, {kPgDn}, 0}, MarkCase{"RightRedraws", 10, {kRight}, 0},
        MarkCase{"DownAtTheEnd", 20, {kDown}, 12}, MarkCase{"UpAtTheTop", 50, {kUp}, 12},
        MarkCase{"PgDnAtTheEnd", 50, {kEnd, kPgDn}, 12},
        MarkCase{"EndAtTheEnd", 50, {kEnd, kEnd}, 12}, MarkCase{"PgUpAtTheTop", 50, {kPgUp}, 12},
        MarkCase{"HomeAtTheTop", 50, {kHome}, 12},
        MarkCase{"RightAtTheLimit", 10, Repeat(kRight, 15), 12},
        MarkCase{"LeftAtTheLimit", 10, {kLeft}, 12}, MarkCase{"OtherKey", 50, {"q"}, 12}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return info.param.name; });

// A file name and the part of it that the status line must show.
struct NameCase {
  const char* name;
  std::string fileName;
  std::string shown;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewTextFileName : public ViewerTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ViewTextFileName, KeepsTheLabelsInTheirColumns) {
  const NameCase& c = GetParam();
  WriteFile(c.fileName, "x\r\n");
  console->Snapshot().Key(kEsc);
  ViewTextFile(c.fileName, 0);
  const ScreenSnapshot& shot = console->Snapshots().at(0);
  EXPECT_EQ(shot.Text(25, 1, 80), StatusLineFor(c.shown));
  ExpectLabelsInPlace(shot);
}

// 34 characters is the longest name shown whole: 30 letters and ".bas" just fit before the
// separator at column 35. The 44-character name is cut to its first 34, which loses the extension.
INSTANTIATE_TEST_SUITE_P(
    Names, ViewTextFileName,
    ::testing::Values(NameCase{"Short", "a.bas", "a.bas"},
                      NameCase{"ThirtyFour", std::string(30, 'n') + ".bas",
                               std::string(30, 'n') + ".bas"},
                      NameCase{"Longer", std::string(40, 'm') + ".bas", std::string(34, 'm')}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

struct UnreadableCase {
  const char* name;
  std::string bytes;  // "" with create false: no file at all
  bool create;
  std::vector<std::string> shownLines;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.name;
}

class ViewTextFileUnreadable : public ViewerTest,
                               public ::testing::WithParamInterface<UnreadableCase> {};

// The fixture sets IgnoreErrors, so a failed load does not throw out of the viewer here; it opens
// with the lines read so far.
TEST_P(ViewTextFileUnreadable, ShowsWhatCouldBeReadAndClosesWithEsc) {
  const UnreadableCase& c = GetParam();
  if (c.create) WriteFile("file.txt", c.bytes);
  MoveCursor(10, 10);
  WriteText("desktop");
  // Copies the whole display before the viewer opens. The word written at row 10 lies under the
  // window, so closing must really bring the old cells back for the comparison at the end to hold.
  Display before = TheDisplay;
  console->Snapshot().Extended(kScanPgDn).Snapshot().Key(kEsc);
  ViewTextFile("file.txt", 0);
  // Both snapshots, before and after PgDn, must look alike: with so few lines there is no further
  // page.
  for (const ScreenSnapshot& shot : console->Snapshots()) {
    for (int row = 3; row <= 22; ++row) {
      std::size_t index = static_cast<std::size_t>(row - 3);
      // Rows past the last readable line are expected blank. For "LineTooLong" that includes the
      // row where "four" would stand, because reading stops at the line before it.
      std::string expected = index < c.shownLines.size() ? c.shownLines[index] : "";
      expected.resize(75, ' ');
      EXPECT_EQ(shot.Text(row, 3, 77), expected) << row;
    }
    EXPECT_EQ(shot.Text(25, 1, 9), "file.txt\xB3");
  }
  EXPECT_EQ(std::memcmp(TheDisplay.memory.data(), before.memory.data(), kCellBytes), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ViewTextFileUnreadable,
    ::testing::Values(UnreadableCase{"Missing", "", false, {}},
                      UnreadableCase{"Empty", "", true, {}},
                      UnreadableCase{"LineTooLong",
                                     "one\r\ntwo\r\n" + std::string(40000, 'x') + "\r\nfour\r\n",
                                     true,
                                     {"one", "two"}}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

}  // namespace
}  // namespace bastidy
