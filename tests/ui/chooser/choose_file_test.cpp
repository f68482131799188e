/*
 * Runs the file chooser on a real scratch directory and a console held in memory. A test creates
 * files, queues keys, mouse reports and snapshots as a script, and then calls ChooseFile, which
 * works through the script until a key or a click closes it. The whole script therefore has to be
 * queued before the call, and the checks on snapshots, result and working directory come after it.
 * Bar positions are mostly worked out from ListOf, which builds the same list as the chooser, so
 * that the tests need not assume a sort order. Screen, mouse state, file list and working
 * directory are global, which is why the helpers set them up and put them back.
 */
#include "ui/chooser/choose_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/video_memory.h"
#include "tests/platform/unprivileged.h"
#include "tests/support/memory_console.h"
#include "tests/support/scratch_dir.h"
#include "ui/chooser/file_list.h"
#include "ui/console/console.h"
#include "ui/mouse/mouse.h"
#include "ui/screen/screen.h"

namespace bastidy {
namespace {

constexpr int kPlain = 0x70;      // black on light grey
constexpr int kHighlight = 0x07;  // the two swapped
constexpr int kShadow = 0x08;
// White on blue as set by SetColors(15, 1): 1 * 16 + 15 = 31, or 0x1F.
constexpr int kDesktop = 0x1F;

std::string Reading(const FileEntry& entry) {
  // Bit 16 of kind marks the entries shown in brackets, such as folders and the drive: "sub" reads
  // "[sub]" and "-C-" reads "[-C-]", while a file name stays bare.
  return (entry.kind & 16) ? "[" + entry.text + "]" : entry.text;
}

// The list the chooser shows in a directory of the tree, in search order.
std::vector<FileEntry> ListOf(const std::string& directory) {
  // BuildFileList works on the working directory and fills the global FileList. The directory is
  // therefore changed for the call and changed back, and the caller gets a copy that stays as it
  // is when the chooser builds its own list later.
  std::string back = WorkingDirectory();
  EXPECT_EQ(chdir(directory.c_str()), 0) << directory;
  BuildFileList("*.*", 49);
  EXPECT_EQ(chdir(back.c_str()), 0);
  return FileList;
}

// 1-based position of an entry in a list.
int IndexOf(const std::vector<FileEntry>& list, const std::string& text) {
  // A missing entry is recorded as a failure but does not stop the test; the result is then one
  // past the last position. In a list that has not scrolled, position p stands on screen row p +
  // 2, and p - 1 presses of Down reach it from the first entry.
  auto found =
      std::find_if(list.begin(), list.end(), [&](const FileEntry& e) { return e.text == text; });
  EXPECT_NE(found, list.end()) << text;
  return static_cast<int>(found - list.begin()) + 1;
}

// The list rows (3 to 22) whose bar columns show the highlight.
std::vector<int> BarRows(const ScreenSnapshot& s) {
  std::vector<int> rows;
  for (int r = 3; r <= 22; ++r) {
    // Asking for the frame character in column 2 as well leaves out rows that lie outside the
    // window. The highlight itself is sampled in column 3 only, so tests that care about the bar's
    // width check the other columns themselves.
    if (s.Char(r, 2) == '\xB3' && s.Attribute(r, 3) == kHighlight) rows.push_back(r);
  }
  return rows;
}

class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetColors(15, 1);
    ClearScreen();
    // A desktop full of characters, so that the shadow and the restore show.
    for (int r = 1; r <= 25; ++r) {
      // Each row gets a letter of its own, from 'b' on row 1 to 'z' on row 25, so text put back on
      // the wrong row would be noticed.
      MoveCursor(r, 1);
      WriteText(std::string(80, static_cast<char>('a' + r)));
    }
    std::copy(TheDisplay.memory.begin(), TheDisplay.memory.begin() + kCellBytes, before.begin());
  }

  std::string Choose(const std::string& mask = "*.*") {
    // Starts with a value the chooser would not return, so that an empty result after Esc shows
    // that it was really set.
    std::string result = "unset";
    ChooseFile(mask, result);
    EXPECT_TRUE(console->ScriptDone()) << "the chooser closed before the script ended";
    return result;
  }

  void ExpectScreenRestored() {
    // The bytes compared hold characters and attributes alike, so a shadow left behind fails the
    // check even though it changes no character. The current color has to be back as well, or
    // later output would appear in the chooser's colors.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), TheDisplay.memory.begin()))
        << "the screen under the chooser came back";
    EXPECT_EQ(CurrentAttribute(), kDesktop);
  }

  void UseMouse() {
    int status, buttons;
    MouseReset(status, buttons);
    // Set by hand so that the chooser treats the mouse as present whatever the reset reported.
    // MouseShow then leaves the pointer visible at level 0, the state from which the mouse tests
    // start.
    MousePresent = 1;
    MouseShow();
  }

  void Keys(std::initializer_list<unsigned char> scanCodes) {
    for (unsigned char code : scanCodes) console->Extended(code);
  }
  void Downs(int count) {
    for (int i = 0; i < count; ++i) console->Extended(kScanDown);
  }

  // Files that make a list of 1 + count + 3 entries in the tree's root, as
  // long as DOS's with drives A: to C:: "..", count + 2 files, and [-C-].
  void MakeFiles(int count) {
    // MakeFiles(3) creates file100.bas to file104.bas; with ".." and [-C-] the list has 7 entries.
    for (int i = 0; i < count + 2; ++i) tree.File("file" + std::to_string(100 + i) + ".bas");
  }

  // The tree's root, "C:\tmp\bastidy-scratch-XXXXXX\", is 30 characters,
  // more than the 24 cells the border gives the path: the border shows it
  // and the directories below it shortened around a "~", ending in the
  // folder listed. These are the border's readings, up to the frame.
  std::string Id() const { return tree.DosRoot().substr(tree.DosRoot().size() - 6); }
  // The border has 24 cells for the path, columns 8 to 31. The listed folder with its backslash is
  // too long to be kept whole, so only "C:\" stays in front of the "~" and the last 20 characters
  // follow it: 3 + 1 + 20 = 24.
  std::string RootInBorder() const { return "C:\\~tidy-scratch-" + Id() + "\\"; }
  // Here the last folder is short, so 12 characters stay in front of the "~" and 11 behind it: the
  // six of the id and "\sub\".
  std::string SubInBorder() const { return "C:\\tmp\\basti~" + Id() + "\\sub\\"; }
  static std::string Border(const ScreenSnapshot& s) { return s.Text(2, 8, 31); }

  // Declared before the console, so the scratch directory is entered before the console is set up
  // and is destroyed after it.
  ScratchDir tree{ScratchDir::kEnter};
  ScopedMemoryConsole console;
  std::array<std::uint8_t, kCellBytes> before{};
};

TEST_F(ChooserTest, WindowFrameListAndHighlightAsLaidOut) {
  tree.File("one.bas");
  tree.File("two.txt");
  tree.Dir("sub");
  // Two files more in place of DOS's [-A-] and [-B-]: [-C-] alone is listed.
  tree.File("three.bas");
  tree.File("four.txt");
  std::vector<FileEntry> list = ListOf(tree.Root());
  ASSERT_EQ(list.size(), 7u);
  console->Snapshot().Key("\x1B");
  EXPECT_EQ(Choose(), "");
  ExpectScreenRestored();

  const ScreenSnapshot& s = console->Snapshots().at(0);
  ASSERT_EQ(tree.DosRoot().size() + 1, 30u);
  // The 30-character path is shortened to 24 cells, so the width is 30:
  // frame columns 2 to 33, the shadow on 34, left of the panel.
  EXPECT_EQ(s.Text(2, 2, 7), "\xDA\xC4\xB4\xFE\xC3\xC4");
  EXPECT_EQ(s.Text(2, 8, 31), "C:\\~tidy-scratch-" + Id() + "\\");
  EXPECT_EQ(s.Text(2, 32, 33), "\xC4\xBF");
  // Height 8: list rows 3 to 9, bottom border on row 10 with the arrows.
  EXPECT_EQ(s.Text(10, 2, 17), "\xC0" + std::string(13, '\xC4') + "\x18\x19");
  EXPECT_EQ(s.Char(10, 33), '\xD9');
  // Entry k stands on row k + 2, so the seven entries fill rows 3 to 9. Text starts in column 3,
  // which is why a reading of n characters ends in column 2 + n.
  for (int k = 1; k <= 7; ++k) {
    std::string reading = Reading(list[k - 1]);
    EXPECT_EQ(s.Text(k + 2, 3, 2 + static_cast<int>(reading.size())), reading) << k;
    EXPECT_EQ(s.Char(k + 2, 2), '\xB3');
    EXPECT_EQ(s.Char(k + 2, 33), '\xB3');
  }
  EXPECT_EQ(s.Text(3, 3, 6), "[..]");
  EXPECT_EQ(s.Text(9, 3, 7), "[-C-]");
  // The bar is 16 columns wide, 3 to 18, however short the entry is. "[..]" takes the first four,
  // and the other twelve have to be blank but highlighted.
  for (int c = 3; c <= 18; ++c) EXPECT_EQ(s.Attribute(3, c), kHighlight) << c;
  EXPECT_EQ(s.Text(3, 7, 18), std::string(12, ' '));
  EXPECT_EQ(s.Attribute(3, 19), kPlain);
  EXPECT_EQ(BarRows(s), std::vector<int>{3});
  // The shadow: column 34 on rows 3 to 10, row 11 from column 3 to 34.
  EXPECT_EQ(s.Attribute(2, 34), kDesktop);
  for (int r = 3; r <= 10; ++r) EXPECT_EQ(s.Attribute(r, 34), kShadow) << r;
  for (int c = 3; c <= 34; ++c) EXPECT_EQ(s.Attribute(11, c), kShadow) << c;
  EXPECT_EQ(s.Attribute(11, 2), kDesktop);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.Attribute(r, 35), kDesktop) << "the panel's column";
  EXPECT_EQ(s.Char(11, 5), 'a' + 11) << "the shadow keeps what lies below";
  EXPECT_FALSE(s.display.cursorVisible);
}

TEST_F(ChooserTest, MoreThanTwentyEntriesShowTwentyRows) {
  MakeFiles(25);
  std::vector<FileEntry> list = ListOf(tree.Root());
  ASSERT_EQ(list.size(), 29u);
  console->Snapshot().Key("\x1B");
  Choose();
  const ScreenSnapshot& s = console->Snapshots().at(0);
  // Twenty rows is the most the list shows, so 9 of the 29 entries stay out of sight. The border
  // then takes row 23 and the shadow row 24, which leaves row 25 to the desktop.
  for (int r = 3; r <= 22; ++r) EXPECT_EQ(s.Text(r, 3, 2 + 4), Reading(list[r - 3]).substr(0, 4));
  EXPECT_EQ(s.Text(23, 2, 3), "\xC0\xC4") << "bottom border on row 23";
  // The up arrow is in column 16 and the down arrow in column 17 of the bottom border. The mouse
  // tests press on these cells.
  EXPECT_EQ(s.Text(23, 16, 17), "\x18\x19");
  EXPECT_EQ(s.Attribute(24, 10), kShadow);
  EXPECT_EQ(s.Attribute(25, 10), kDesktop);
}

// Entry and top are both 1-based positions in the list, so the bar is expected on row entry - top
// + 3: entry 31 with entry 12 on top gives row 22.
struct StepCase {
  const char* name;
  int files;                        // the list has files + 4 entries
  std::vector<unsigned char> keys;  // scan codes
  int entry;                        // highlighted afterwards
  int top;                          // shown on the first row
};

std::vector<unsigned char> Repeat(unsigned char key, int count) {
  return std::vector<unsigned char>(static_cast<std::size_t>(count), key);
}

std::vector<unsigned char> Then(std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
  // A loop rather than insert(): g++ 12 at -O2 warns falsely (array bounds)
  // on the inlined range insert.
  for (unsigned char key : b) a.push_back(key);
  return a;
}

// With 31 entries and 20 rows the list can scroll until entry 12 is on top, since 31 - 19 = 12.
// One PgDn goes from 1 to 1 + 19 = 20, still on the first page; a second would reach 39 and stops
// at 31. After 21 Downs the bar is on entry 22 with 3 on top, and 20 Ups bring it back to entry 2,
// which then becomes the top row itself.
TEST(ChooserKeysTest, KeysMoveTheBarAndScrollTheList) {
  const StepCase cases[] = {
      {"Down", 27, {kScanDown}, 2, 1},
      {"PgDn steps 19", 27, {kScanPgDn}, 20, 1},
      {"second PgDn stops at the last", 27, {kScanPgDn, kScanPgDn}, 31, 12},
      {"End steps like PgDn", 27, {kScanEnd}, 20, 1},
      {"PgUp steps 19 back", 27, {kScanPgDn, kScanPgDn, kScanPgUp}, 12, 12},
      {"Home steps like PgUp", 27, {kScanEnd, kScanEnd, kScanHome}, 12, 12},
      {"Home twice reaches the top", 27, {kScanPgDn, kScanPgDn, kScanHome, kScanHome}, 1, 1},
      {"Up on the first entry", 27, {kScanUp}, 1, 1},
      {"Down past the last row", 27, Repeat(kScanDown, 21), 22, 3},
      {"Up past the first row", 27, Then(Repeat(kScanDown, 21), Repeat(kScanUp, 20)), 2, 2},
      {"PgDn on five entries", 1, {kScanPgDn}, 5, 1},
      {"Down on the last entry", 1, {kScanPgDn, kScanDown}, 5, 1},
      {"Home on five entries", 1, {kScanDown, kScanDown, kScanHome}, 1, 1},
      {"other keys do nothing", 1, {kScanLeft, kScanF1}, 1, 1},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir local{ScratchDir::kEnter};
    // Two files more in place of DOS's [-A-] and [-B-].
    for (int i = 0; i < c.files + 2; ++i) local.File("f" + std::to_string(100 + i));
    std::vector<FileEntry> list = ListOf(local.Root());
    ScopedMemoryConsole fresh;
    for (unsigned char key : c.keys) fresh->Extended(key);
    // The ordinary character x has to be ignored by the chooser. The snapshot comes before Esc
    // because the window is gone afterwards.
    fresh->Keys("x").Snapshot().Key("\x1B");
    std::string result;
    ChooseFile("*.*", result);
    const ScreenSnapshot& s = fresh->Snapshots().at(0);
    int rows = std::min(static_cast<int>(list.size()), 20);
    int barRow = c.entry - c.top + 3;
    EXPECT_EQ(BarRows(s), std::vector<int>{barRow});
    for (int r = 3; r < 3 + rows; ++r) {
      // Row 3 shows the entry at position top, which is index top - 1 in the vector; hence the -
      // 4.
      std::string reading = Reading(list[c.top + r - 4]);
      // The whole width is compared, so the tail of a longer name left over from scrolling would
      // be found. A reading must not exceed 16 characters here, because the count of blanks is
      // unsigned.
      EXPECT_EQ(s.Text(r, 3, 18), reading + std::string(16 - reading.size(), ' ')) << r;
      EXPECT_EQ(s.Attribute(r, 18), r == barRow ? kHighlight : kPlain) << r;
    }
  }
}

TEST_F(ChooserTest, ScrollingMovesOnlyTheListRectangle) {
  MakeFiles(27);
  // Nineteen Downs put the bar on entry 20, the last visible row. The single Down after the first
  // snapshot is therefore the first one that has to scroll.
  Downs(19);
  console->Snapshot();
  Downs(1);
  console->Snapshot().Key("\x1B");
  Choose();
  const ScreenSnapshot& a = console->Snapshots().at(0);
  const ScreenSnapshot& b = console->Snapshots().at(1);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // The list rectangle is left out, 20 rows of 16 columns. The other 1,680 cells, frame,
      // shadow and desktop included, have to be the same in both snapshots.
      if (r >= 3 && r <= 22 && c >= 3 && c <= 18) continue;
      ASSERT_EQ(a.Char(r, c), b.Char(r, c)) << r << "," << c;
      ASSERT_EQ(a.Attribute(r, c), b.Attribute(r, c)) << r << "," << c;
    }
  }
  // Every row moved up one; the row that held the bar went up plain.
  for (int r = 3; r <= 21; ++r) EXPECT_EQ(b.Text(r, 3, 18), a.Text(r + 1, 3, 18)) << r;
  EXPECT_EQ(b.Attribute(21, 18), kPlain);
  EXPECT_EQ(BarRows(b), std::vector<int>{22});
  // The last row has to show the entry that came into view, not a copy of the row that moved up.
  EXPECT_NE(b.Text(22, 3, 18), a.Text(22, 3, 18));
}

TEST_F(ChooserTest, NoMatchListsNoFilesAndEnterThereListsAgain) {
  tree.File("prog.bas");
  // Enter on the placeholder neither picks anything nor closes the chooser. The list is built
  // again, so both snapshots have to pass the same checks.
  console->Snapshot().Key("\r").Snapshot().Key("\x1B");
  EXPECT_EQ(Choose("*.xyz"), "");
  for (const ScreenSnapshot& s : console->Snapshots()) {
    EXPECT_EQ(s.Text(3, 3, 18), "No Files        ");
    EXPECT_EQ(s.Text(4, 3, 7), "[-C-]");
    EXPECT_EQ(s.Text(5, 2, 3), "\xC0\xC4") << "two entries: height 3";
    EXPECT_EQ(BarRows(s), std::vector<int>{3});
  }
  ExpectScreenRestored();
}

TEST_F(ChooserTest, EntersAndLeavesDirectoriesAndEscKeepsTheLastOne) {
  tree.Dir("sub/deeper");
  tree.File("sub/inner.bas");
  // Positions in both folders are looked up in advance, because the whole script is queued before
  // the chooser runs.
  int sub = IndexOf(ListOf(tree.Root()), "sub");
  std::vector<FileEntry> inSub = ListOf(tree.Path("sub"));
  int deeper = IndexOf(inSub, "deeper");
  // A new listing puts the bar on its first entry, so the Downs are counted from there each time,
  // also after coming back up from sub.
  Downs(sub - 1);
  console->Key("\r").Snapshot();  // into sub
  console->Key("\r").Snapshot();  // ".." comes first: back up
  Downs(sub - 1);
  console->Key("\r");
  Downs(deeper - 1);
  console->Key("\r").Snapshot().Key("\x1B");
  EXPECT_EQ(Choose(), "");
  // Esc gives an empty name but does not undo the moves: the working directory stays the folder
  // listed last.
  EXPECT_EQ(WorkingDirectory(), tree.Path("sub/deeper"));
  ExpectScreenRestored();

  const auto& shots = console->Snapshots();
  EXPECT_EQ(Border(shots[0]), SubInBorder());
  EXPECT_EQ(shots[0].Text(3, 3, 6), "[..]");
  for (int k = 1; k <= static_cast<int>(inSub.size()); ++k) {
    std::string reading = Reading(inSub[k - 1]);
    EXPECT_EQ(shots[0].Text(k + 2, 3, 2 + static_cast<int>(reading.size())), reading);
  }
  EXPECT_EQ(BarRows(shots[0]), std::vector<int>{3});
  // One cell more than the path is read, so that the frame's line directly after it is checked
  // too.
  EXPECT_EQ(shots[1].Text(2, 8, 32), RootInBorder() + "\xC4");
  EXPECT_EQ(Border(shots[2]), "C:\\tmp\\basti~sub\\deeper\\");
  EXPECT_EQ(shots[2].Text(3, 3, 7), "[..] ");
}

TEST_F(ChooserTest, ChosenFileOpensByBareNameInItsDirectory) {
  tree.Dir("sub");
  tree.File("sub/inner.bas", "hello");
  int sub = IndexOf(ListOf(tree.Root()), "sub");
  int inner = IndexOf(ListOf(tree.Path("sub")), "inner.bas");
  Downs(sub - 1);
  console->Key("\r");
  Downs(inner - 1);
  console->Key("\r");
  EXPECT_EQ(Choose(), "inner.bas");
  EXPECT_EQ(WorkingDirectory(), tree.Path("sub"));
  // Opened by the returned name alone. This works only because the chooser leaves the working
  // directory in the folder where the file was picked.
  std::ifstream file("inner.bas");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "hello");
  ExpectScreenRestored();
}

TEST_F(ChooserTest, OnlyDriveCIsListedAndEnterOnItListsAgain) {
  tree.File("a.bas");
  tree.Dir("sub");
  std::vector<FileEntry> list = ListOf(tree.Root());
  // The entries are "..", sub, a.bas and [-C-], so three Downs reach the drive, on row 6.
  ASSERT_EQ(list.size(), 4u);
  Downs(3);
  console->Snapshot().Key("\r").Snapshot().Key("\x1B");  // [-C-]
  EXPECT_EQ(Choose(), "");
  const auto& shots = console->Snapshots();
  EXPECT_EQ(shots[0].Text(6, 3, 7), "[-C-]");
  EXPECT_EQ(BarRows(shots[0]), std::vector<int>{6});
  EXPECT_EQ(shots[0].Text(7, 2, 3), "\xC0\xC4") << "the last entry; no [-A-] or [-B-]";
  for (const ScreenSnapshot& s : shots) {
    EXPECT_FALSE(s.Shows("[-A-]"));
    EXPECT_FALSE(s.Shows("[-B-]"));
  }
  EXPECT_EQ(BarRows(shots[1]), std::vector<int>{3}) << "listed again from the first entry";
  EXPECT_EQ(Border(shots[1]), RootInBorder());
  EXPECT_EQ(WorkingDirectory(), tree.Root());
  // Starts at -1 so that the 2 must come from the call; drives are counted from A as 0, which
  // makes C number 2.
  int drive = -1;
  GetCurrentDrive(drive);
  EXPECT_EQ(drive, 2);
}

TEST_F(ChooserTest, DirectoriesWithoutPermissionAreHandledQuietly) {
  tree.Dir("locked");
  tree.Dir("blind");
  tree.File("blind/unseen.bas");
  std::vector<FileEntry> list = ListOf(tree.Root());
  int locked = IndexOf(list, "locked");
  int blind = IndexOf(list, "blind");
  tree.Restrict("locked", 0000);
  tree.Restrict("blind", 0311);  // can be entered, not read
  // Entering the locked folder fails and the root is listed again with the bar on its first entry.
  // That is why the Downs to blind are again counted from the top.
  Downs(locked - 1);
  console->Key("\r").Snapshot();
  Downs(blind - 1);
  // The unreadable directory still offers the way back up, on the bar.
  console->Key("\r").Snapshot().Key("\r").Snapshot().Key("\x1B");
  // Root is not held back by permission bits, so the chooser runs in a child without those
  // privileges. What the child changes in memory does not reach the test, so everything to be
  // checked is joined into one string, with bars between the parts, and returned.
  std::optional<std::string> seen = RunUnprivileged([&] {
    std::string result = Choose();
    const auto& shots = console->Snapshots();
    if (shots.size() != 3) return std::string("snapshots: ") + std::to_string(shots.size());
    return result + "|" + Border(shots[0]) + "|" + shots[0].Text(3, 3, 6) + "|" + Border(shots[1]) +
           "|" + shots[1].Text(3, 3, 8) + "|" + std::to_string(shots[1].Attribute(3, 3)) + "|" +
           shots[1].Text(4, 3, 7) + "|" + Border(shots[2]) + "|" + WorkingDirectory();
  });
  if (!seen) GTEST_SKIP() << "cannot run a child without root's privileges here";
  std::string root = RootInBorder();
  // The 24 cells again: "C:\tmp\basti" takes twelve, the "~" one, and the last eleven hold four
  // characters of the id and "\blind\".
  std::string blindInBorder = "C:\\tmp\\basti~" + Id().substr(2) + "\\blind\\";
  // Begins with a bar because the name returned after Esc is empty. The parts that follow are the
  // root after the failed entry, the unreadable folder with ".." highlighted and only the drive
  // below it, and the root again after Enter on "..".
  EXPECT_EQ(*seen, "|" + root + "|[..]|" + blindInBorder + "|[..]  |" + std::to_string(kHighlight) +
                       "|[-C-]|" + root + "|" + tree.Root());
}

// The main driver's panel beside the chooser begins at column 35.
constexpr int kPanelColumn = 35;

TEST(ChooserLongNamesTest, LongNamesNeverReachThePanelAndAreShortened) {
  // A short path ("C:\tmp\bsXXXXXX\"), so that only the names could widen
  // the window.
  ScratchDir tree{ScratchDir::kEnter, "/tmp/bsXXXXXX"};
  const std::string program = "a_really_long_descriptive_program_name.bas";
  const std::string hundred(100, 'x');
  const std::string twenty = "abcdefghijklmnopqrst";
  // The accented letter takes two bytes in UTF-8 but one cell on the screen, where it has the code
  // 82h of code page 437. The 9 bytes therefore show as 8 characters and 22 blanks.
  const std::string utf8 = "caf\xC3\xA9.bas";
  const std::string folder = "a_directory_with_a_long_name";
  for (const std::string& name : {program, hundred, twenty, utf8}) tree.File(name);
  tree.Dir(folder);
  std::vector<FileEntry> list = ListOf(tree.Root());
  ScopedMemoryConsole console;
  SetColors(15, 1);
  ClearScreen();
  for (int r = 1; r <= 25; ++r) {
    MoveCursor(r, 1);
    WriteText(std::string(80, static_cast<char>('a' + r)));
  }
  // A copy of the whole display, taken after painting, for comparing the panel's cells below.
  const Display before = TheDisplay;
  const int programEntry = IndexOf(list, program);
  console->Snapshot();
  for (int i = 1; i < programEntry; ++i) console->Extended(kScanDown);
  console->Snapshot().Key("\r");
  std::string result;
  ChooseFile("*.*", result);
  EXPECT_EQ(result, program) << "the whole name comes back";

  const ScreenSnapshot& s = console->Snapshots().at(0);
  // Width 30: the frame ends on column 33, the shadow on column 34.
  EXPECT_EQ(s.Char(2, 33), '\xBF');
  EXPECT_EQ(s.Attribute(5, 34), kShadow);
  for (int r = 1; r <= 25; ++r) {
    for (int c = kPanelColumn; c <= 80; ++c) {
      // A cell is two bytes in video memory, the character first and its attribute right after it.
      ASSERT_EQ(s.Char(r, c), static_cast<char>(before.memory[CellOffset(r, c)])) << r << "," << c;
      ASSERT_EQ(s.Attribute(r, c), before.memory[CellOffset(r, c) + 1]) << r << "," << c;
    }
  }
  const struct {
    std::string name;
    // A name gets 29 cells and one blank. A longer one keeps 14 characters on each side of the
    // "~", and a folder's brackets count among them: the 28 characters of the folder name become
    // 30 with brackets and have to be shortened too.
    std::string shown;  // columns 3 to 32, before the frame
  } rows[] = {
      {program, "a_really_long_~ogram_name.bas "},
      {hundred, std::string(14, 'x') + "~" + std::string(14, 'x') + " "},
      {folder, "[a_directory_w~h_a_long_name] "},
      {twenty, twenty + std::string(10, ' ')},
      {utf8, "caf\x82.bas" + std::string(22, ' ')},
  };
  for (const auto& row : rows) {
    // Holds because the seven entries fit on the screen, so the list has not scrolled.
    int screenRow = IndexOf(list, row.name) + 2;
    EXPECT_EQ(s.Text(screenRow, 3, 32), row.shown) << row.name;
    EXPECT_EQ(s.Char(screenRow, 33), '\xB3') << row.name;
  }
  // The bar covers the longest entry shown and one blank, on every row.
  EXPECT_EQ(BarRows(s), std::vector<int>{3});
  for (int c = 3; c <= 32; ++c) EXPECT_EQ(s.Attribute(3, c), kHighlight) << c;
  const ScreenSnapshot& onProgram = console->Snapshots().at(1);
  const int programRow = programEntry + 2;
  EXPECT_EQ(BarRows(onProgram), std::vector<int>{programRow});
  // The bar is as wide on this row as on the first, columns 3 to 32, and it stops short of the
  // frame in column 33.
  for (int c = 3; c <= 32; ++c) EXPECT_EQ(onProgram.Attribute(programRow, c), kHighlight) << c;
  EXPECT_EQ(onProgram.Attribute(programRow, 33), kPlain) << "the frame";
}

TEST_F(ChooserTest, ALongPathAndALongNameBothShortenedLeftOfThePanel) {
  std::string hundred(100, 'x');
  tree.File(hundred);
  std::vector<FileEntry> list = ListOf(tree.Root());
  int row = IndexOf(list, hundred) + 2;
  Downs(IndexOf(list, hundred) - 1);
  console->Snapshot().Key("\r");
  // Only the display is shortened; the caller gets all 100 characters, so that the file can be
  // opened.
  EXPECT_EQ(Choose(), hundred);
  const ScreenSnapshot& s = console->Snapshots().at(0);
  // The 30-character path no longer widens the window: both it and the
  // name are shortened to the 30 columns left of the panel.
  EXPECT_EQ(Border(s), RootInBorder());
  EXPECT_EQ(s.Char(2, 33), '\xBF');
  EXPECT_EQ(s.Text(row, 3, 32), std::string(14, 'x') + "~" + std::string(14, 'x') + " ");
  EXPECT_EQ(s.Char(row, 33), '\xB3');
  EXPECT_EQ(s.Attribute(row, 32), kHighlight);
  EXPECT_EQ(s.Attribute(row, 34), kShadow);
  EXPECT_EQ(s.Attribute(row, 35), kDesktop);
  ExpectScreenRestored();
}

TEST(ChooserDeepFolderTest, TheBorderEndsInTheFolderListedAndThePanelStaysClear) {
  // Shows how the 24 cells are shared out. With SRC there are 12 characters in front of the "~"
  // and 11 behind. "\deeper_folder\" needs 15, so the front shrinks to 8. A folder of 30 letters
  // cannot be kept whole: "C:\" stays, and the last 19 letters and a backslash fill the rest.
  const struct {
    std::string below;  // the folder listed, below the scratch root
    std::string border;
  } cases[] = {
      {"WORK/PROJECTS/SRC", "C:\\tmp\\basti~OJECTS\\SRC\\"},
      {"deeper_folder", "C:\\tmp\\b~\\deeper_folder\\"},
      {std::string(30, 'p') + "/" + std::string(30, 'q') + "/" + std::string(30, 'r'),
       "C:\\~" + std::string(19, 'r') + "\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.below);
    ScratchDir tree{ScratchDir::kEnter};
    tree.Dir(c.below);
    tree.File(c.below + "/PROG.BAS", "x");
    // The chooser lists the working directory, so it starts in the deep folder without a key being
    // pressed.
    ASSERT_EQ(chdir(tree.Path(c.below).c_str()), 0);
    ScopedMemoryConsole console;
    SetColors(15, 1);
    ClearScreen();
    // [..], then PROG.BAS.
    console->Snapshot().Extended(kScanDown).Key("\r");
    std::string result;
    ChooseFile("*.*", result);
    EXPECT_TRUE(console->ScriptDone());
    EXPECT_EQ(result, "PROG.BAS");
    const ScreenSnapshot& s = console->Snapshots().at(0);
    EXPECT_EQ(s.Text(2, 8, 33), c.border + "\xC4\xBF");
    EXPECT_EQ(s.Attribute(3, 34), kShadow);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.Attribute(r, 35), kDesktop) << r;
    // What the program works with is the whole path.
    EXPECT_EQ(WorkingDirectory(), tree.Path(c.below));
    // The folder is written with forward slashes, which suits the scratch directory; CurrentPath
    // gives DOS backslashes and one at the end.
    std::string dos = tree.DosRoot() + "\\" + c.below + "\\";
    std::replace(dos.begin(), dos.end(), '/', '\\');
    EXPECT_EQ(CurrentPath(), dos);
  }
}

TEST_F(ChooserTest, WithoutMouseNoPointerCallIsMade) {
  tree.Dir("sub");
  int sub = IndexOf(ListOf(tree.Root()), "sub");
  Downs(sub - 1);
  // Goes through entering a folder, an idle wait, a move and Esc, since the pointer could be read
  // or switched at any of these steps. UseMouse is not called, so the counts have to stay at 0.
  console->Key("\r").Idle().Extended(kScanDown).Key("\x1B");
  EXPECT_EQ(Choose(), "");
  EXPECT_EQ(console->MouseReads(), 0);
  EXPECT_EQ(console->PointerVisibilityChanges(), 0);
  EXPECT_EQ(PointerLevel(), -1);
}

TEST_F(ChooserTest, ListPressMovesTheBarAndReleaseSelects) {
  MakeFiles(3);
  std::vector<FileEntry> list = ListOf(tree.Root());
  int row = IndexOf(list, "file101.bas") + 2;
  UseMouse();
  // The snapshot lies between press and release because the press moves the bar and the release on
  // the same row picks the file.
  console->Mouse(row, 10, 1).Snapshot().Mouse(row, 10, 0);
  EXPECT_EQ(Choose(), "file101.bas");
  EXPECT_EQ(BarRows(console->Snapshots().at(0)), std::vector<int>{row});
  EXPECT_EQ(PointerLevel(), -1) << "the release hides the pointer";
  ExpectScreenRestored();
}

TEST_F(ChooserTest, ReleaseOnDirectoryEntersItWithThePointerShownAgain) {
  tree.Dir("sub");
  int row = IndexOf(ListOf(tree.Root()), "sub") + 2;
  UseMouse();
  console->Mouse(row, 4, 1).Mouse(row, 4, 0).Snapshot().Key("\x1B");
  EXPECT_EQ(Choose(), "");
  EXPECT_EQ(WorkingDirectory(), tree.Path("sub"));
  const ScreenSnapshot& s = console->Snapshots().at(0);
  EXPECT_EQ(Border(s), SubInBorder());
  // The release hides the pointer, as it does when a file is picked. Here the chooser stays open,
  // so the new listing has to raise the level from -1 to 0 again.
  EXPECT_TRUE(s.pointerVisible) << "the new list shows the pointer that the release hid";
  EXPECT_EQ(PointerLevel(), 0);
}

TEST_F(ChooserTest, ListPressDraggedOffAndBackThenReleasedOnColumn18) {
  MakeFiles(3);
  std::vector<FileEntry> list = ListOf(tree.Root());
  int row = IndexOf(list, "file102.bas") + 2;
  UseMouse();
  // Row 1 is above the window. With the button still down the bar vanishes, but the entry's text
  // has to stay where it was.
  console->Mouse(row, 5, 1).Mouse(1, 5, 1).Snapshot();  // off the list, button down
  console->Mouse(row, 17, 1).Snapshot();                // back
  // Column 18 belongs to the bar but cannot start a press. A press that began further left still
  // counts when it is released there.
  console->Mouse(row, 18, 1).Mouse(row, 18, 0);         // released on column 18
  EXPECT_EQ(Choose(), "file102.bas");
  const auto& shots = console->Snapshots();
  EXPECT_TRUE(BarRows(shots[0]).empty()) << "the row lost its highlight";
  EXPECT_EQ(shots[0].Text(row, 3, 13), "file102.bas");
  EXPECT_EQ(BarRows(shots[1]), std::vector<int>{row});
}

TEST_F(ChooserTest, PressOnColumn18OrOnTheFrameDoesNothing) {
  MakeFiles(3);
  UseMouse();
  // Column 18 is the last one of the bar and column 2 is the frame. Presses that start on either
  // are ignored, so the bar stays on row 3 and the chooser stays open until Esc.
  console->Mouse(5, 18, 1).Mouse(5, 18, 0).Mouse(5, 2, 1).Mouse(5, 2, 0);
  console->Snapshot().Key("\x1B");
  EXPECT_EQ(Choose(), "");
  EXPECT_EQ(BarRows(console->Snapshots().at(0)), std::vector<int>{3});
}

// The polls after the press must not add steps, so the bar goes from row 3 to 4, then to 5 with
// the second click on the down arrow, and back to 4 with the click on the up arrow.
TEST_F(ChooserTest, AClickOnAnArrowMovesTheBarOneEntry) {
  MakeFiles(3);  // 7 entries: the arrows on row 10
  UseMouse();
  // Held for about 0.1 s (four mouse polls), as a click is.
  for (int i = 0; i < 4; ++i) console->Mouse(10, 17, 1);
  console->Mouse(10, 17, 0).Snapshot();
  for (int i = 0; i < 4; ++i) console->Mouse(10, 17, 1);
  console->Mouse(10, 17, 0).Snapshot();
  for (int i = 0; i < 4; ++i) console->Mouse(10, 16, 1);
  console->Mouse(10, 16, 0).Snapshot().Key("\x1B");
  EXPECT_EQ(Choose(), "");
  const auto& shots = console->Snapshots();
  EXPECT_EQ(BarRows(shots[0]), std::vector<int>{4});
  EXPECT_EQ(BarRows(shots[1]), std::vector<int>{5});
  EXPECT_EQ(BarRows(shots[2]), std::vector<int>{4});
}

TEST_F(ChooserTest, HeldArrowRepeatsAfterADelayAtOneStepPerTick) {
  MakeFiles(3);
  UseMouse();
  // Nine polls: a press and 0.2 s held, short of the repeat delay.
  for (int i = 0; i < 9; ++i) console->Mouse(10, 17, 1);
  // Taken while the button is still down: the press itself makes one step at once, and the repeat
  // has not begun.
  console->Snapshot();
  // Five steps are left from entry 2 to entry 7. Thirty more polls allow for the rest of the delay
  // and for these steps, and show that the bar stops on the last entry, row 9.
  for (int i = 0; i < 30; ++i) console->Mouse(10, 17, 1);
  console->Mouse(10, 17, 0).Snapshot().Key("\x1B");
  EXPECT_EQ(Choose(), "");
  const auto& shots = console->Snapshots();
  EXPECT_EQ(BarRows(shots[0]), std::vector<int>{4}) << "one step at the press";
  EXPECT_EQ(BarRows(shots[1]), std::vector<int>{9}) << "walked to the last entry";
}

TEST_F(ChooserTest, HeldArrowScrollsALongList) {
  MakeFiles(27);  // 31 entries
  std::vector<FileEntry> list = ListOf(tree.Root());
  UseMouse();
  // Going from entry 1 to entry 31 takes 30 steps. The first comes with the press and needs no
  // wait; the other 29 take at least a tick each after a delay of 6 ticks, which is the sum
  // checked at the end.
  const std::uint32_t start = console->Ticks();
  for (int i = 0; i < 60; ++i) console->Mouse(23, 17, 1);
  console->Mouse(23, 17, 0).Snapshot().Key("\x1B");
  Choose();
  const ScreenSnapshot& s = console->Snapshots().at(0);
  EXPECT_EQ(BarRows(s), std::vector<int>{22});
  // Index 11 is entry 12, the highest one that can be on top when 31 entries share 20 rows.
  EXPECT_EQ(s.Text(3, 3, 13), Reading(list[11]).substr(0, 11)) << "eleven lines scrolled";
  EXPECT_EQ(s.Text(22, 3, 7), "[-C-]") << "the last entry";
  // The delay, then every repeated step waits for a change of the tick count.
  EXPECT_GE(console->Ticks() - start, 6u + 29u);
}

TEST(ChooserWheelTest, WheelNotchesMoveTheBarThreeEntriesEachAsTheArrowKeys) {
  // A notch is three steps of an arrow key. Seven notches make 21 steps, from entry 1 to 22, which
  // scrolls entry 3 to the top; seven back return to the start. Twenty notches would be 60 steps
  // and stop at entry 31 with 12 on top.
  struct Case {
    const char* name;
    std::vector<int> turns;  // notches a report, negative away from the user
    int buttons;             // held while the wheel turns
    int entry;               // highlighted afterwards
    int top;                 // shown on the first row
  } cases[] = {
      {"a notch toward the user", {1}, 0, 4, 1},
      {"two reports", {1, 1}, 0, 7, 1},
      {"down and back up", {1, -1}, 0, 1, 1},
      {"up on the first entry", {-1}, 0, 1, 1},
      {"past the last row scrolls the list", {7}, 0, 22, 3},
      {"back up over the first row", {7, -7}, 0, 1, 1},
      {"stops at the last entry", {20}, 0, 31, 12},
      {"ignored while the left button is held", {1}, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir local{ScratchDir::kEnter};
    for (int i = 0; i < 29; ++i) local.File("f" + std::to_string(100 + i));  // 31 entries
    std::vector<FileEntry> list = ListOf(local.Root());
    ScopedMemoryConsole fresh;
    int status, buttons;
    MouseReset(status, buttons);
    MousePresent = 1;
    MouseShow();
    // Over the panel beside the list, where a press does nothing.
    for (int turn : c.turns) fresh->Wheel(12, 60, turn, c.buttons);
    // Reports the button as up, which ends the case that holds it. The pointer is over the panel,
    // so this release picks nothing.
    fresh->Mouse(12, 60, 0).Snapshot().Key("\x1B");
    std::string result;
    ChooseFile("*.*", result);
    EXPECT_TRUE(fresh->ScriptDone());
    const ScreenSnapshot& s = fresh->Snapshots().at(0);
    int barRow = c.entry - c.top + 3;
    EXPECT_EQ(BarRows(s), std::vector<int>{barRow});
    for (int r = 3; r <= 22; ++r) {
      std::string reading = Reading(list[c.top + r - 4]);
      EXPECT_EQ(s.Text(r, 3, 18), reading + std::string(16 - reading.size(), ' ')) << r;
    }
    EXPECT_TRUE(s.pointerVisible);
  }
}

TEST_F(ChooserTest, DoubleClickOnADirectoryPicksNothingInTheNewListing) {
  tree.Dir("sub");
  tree.File("sub/pick.bas");
  // Both have to be entry 2, on row 4. Otherwise the second click would not land on the file, and
  // the test would pass without showing anything.
  ASSERT_EQ(IndexOf(ListOf(tree.Root()), "sub"), 2);
  ASSERT_EQ(IndexOf(ListOf(tree.Path("sub")), "pick.bas"), 2);
  UseMouse();
  // Both clicks on row 4: the first enters sub, the second would land on
  // pick.bas, which now lies on that row.
  console->Mouse(4, 5, 1).Mouse(4, 5, 0).Mouse(4, 5, 1).Mouse(4, 5, 0).Snapshot();
  // Well after the double-click, a click on the same row picks the file.
  console->Idle(20).Mouse(4, 5, 1).Mouse(4, 5, 0);
  EXPECT_EQ(Choose(), "pick.bas");
  const ScreenSnapshot& s = console->Snapshots().at(0);
  EXPECT_EQ(Border(s), SubInBorder());
  EXPECT_EQ(BarRows(s), std::vector<int>{3}) << "the new listing waits, bar on its first entry";
}

TEST_F(ChooserTest, CloseBoxShowsStarWhileHeldAndClosesOnRelease) {
  tree.File("a.bas");
  UseMouse();
  // Column 5 of the top border is the close box. The star appears while the button is held on it,
  // and dragging off brings the square back, so the user can still change their mind.
  console->Mouse(2, 5, 1).Snapshot();
  console->Mouse(2, 6, 1).Snapshot();   // dragged off
  // The release counts where it happens: away from the box it neither closes the chooser nor moves
  // the bar.
  console->Mouse(6, 30, 0).Snapshot();  // released elsewhere: nothing
  console->Mouse(2, 5, 1).Snapshot();   // pressed again
  // Ends the second press on the box itself, which closes the chooser like Esc: an empty name and
  // the working directory unchanged.
  console->Mouse(2, 5, 0);
  EXPECT_EQ(Choose(), "");
  const auto& shots = console->Snapshots();
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(shots[0].Text(2, 4, 6), "\xB4*\xC3");
  EXPECT_EQ(shots[1].Text(2, 4, 6), "\xB4\xFE\xC3");
  EXPECT_EQ(shots[2].Text(2, 4, 6), "\xB4\xFE\xC3");
  EXPECT_EQ(BarRows(shots[2]), std::vector<int>{3});
  EXPECT_EQ(shots[3].Char(2, 5), '*');
  EXPECT_EQ(WorkingDirectory(), tree.Root());
  ExpectScreenRestored();
}

TEST_F(ChooserTest, EscWithMouseKeepsPointerShown) {
  tree.File("a.bas");
  UseMouse();
  console->Snapshot().Key("\x1B");
  EXPECT_EQ(Choose(), "");
  EXPECT_TRUE(console->Snapshots().at(0).pointerVisible);
  // A release that picks a file leaves the pointer hidden at -1; closing with Esc has to leave it
  // as it was before the chooser, shown at level 0.
  EXPECT_EQ(PointerLevel(), 0);
  EXPECT_TRUE(console->PointerVisible());
}

}  // namespace
}  // namespace bastidy
