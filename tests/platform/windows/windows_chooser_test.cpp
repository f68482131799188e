// The file chooser on the Windows directories and drives, driven on the
// in-memory console: the path in its top border, the machine's drive
// letters, a letter that does not answer, entering and leaving
// directories, paging through a long list, an empty match and a file
// chosen in a subdirectory.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "tests/support/memory_console.h"
#include "tests/support/scratch_dir.h"
#include "ui/chooser/choose_file.h"
#include "ui/chooser/file_list.h"
#include "ui/console/console.h"

namespace bastidy {
namespace {

class WindowsChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetColors(15, 1);
    ClearScreen();
  }
  std::string Choose() {
    std::string result = "unset";
    ChooseFile("*.*", result);
    EXPECT_TRUE(console->ScriptDone());
    return result;
  }
  void Downs(int count) {
    for (int i = 0; i < count; ++i) console->Extended(kScanDown);
  }

  ScratchDir tree{ScratchDir::kEnter};
  ScopedMemoryConsole console;
};

// What an entry reads as in the list.
std::string Reading(const FileEntry& entry) {
  return (entry.kind & kDirectoryKindBit) ? "[" + entry.text + "]" : entry.text;
}

// The list rows (3 to 22) whose bar columns show the highlight (light grey
// on black).
std::vector<int> BarRows(const ScreenSnapshot& s) {
  constexpr int kHighlight = 0x07;
  std::vector<int> rows;
  for (int r = 3; r <= 22; ++r) {
    if (s.Char(r, 2) == '\xB3' && s.Attribute(r, 3) == kHighlight) rows.push_back(r);
  }
  return rows;
}

// The top border shows path in its 24 cells: whole when it fits, and
// otherwise (as a temporary directory's path is) its start with the drive
// and root, a "~" and its end; the window then ends on column 33, left of
// the main driver's panel.
void ExpectInBorder(const ScreenSnapshot& s, const std::string& path) {
  SCOPED_TRACE(path);
  if (path.size() <= 24) {
    EXPECT_EQ(s.Text(2, 8, 7 + static_cast<int>(path.size())), path);
    EXPECT_EQ(s.Char(2, 8 + static_cast<int>(path.size())), '\xC4');
    return;
  }
  const std::string shown = s.Text(2, 8, 31);
  EXPECT_EQ(s.Text(2, 32, 33), "\xC4\xBF");
  const std::size_t tilde = shown.find('~');
  ASSERT_NE(tilde, std::string::npos) << shown;
  EXPECT_GE(tilde, 3u) << shown;
  EXPECT_EQ(shown.substr(0, tilde), path.substr(0, tilde)) << shown;
  EXPECT_TRUE(path.ends_with(shown.substr(tilde + 1))) << shown;
}

int LastDriveLetter() {
  int last = 0;
  for (int letter = 0; letter < 26; ++letter) {
    if (GetLogicalDrives() & (1u << letter)) last = letter;
  }
  return last;
}

TEST_F(WindowsChooserTest, ShowsTheDosPathAndTheMachinesDriveLetters) {
  tree.File("PROG.BAS");
  console->Settle().Snapshot().Key("\x1B");
  EXPECT_EQ(Choose(), "");
  const ScreenSnapshot& shown = console->Snapshots().at(0);
  // Entries: "..", PROG.BAS, then [-A-] to the last drive.
  EXPECT_EQ(shown.Text(3, 3, 6), "[..]");
  EXPECT_EQ(shown.Text(4, 3, 10), "PROG.BAS");
  EXPECT_EQ(shown.Text(5, 3, 7), "[-A-]");
  int lastRow = 5 + LastDriveLetter();
  ASSERT_LE(lastRow, 22);
  EXPECT_EQ(shown.Text(lastRow, 3, 7),
            std::string("[-") + static_cast<char>('A' + LastDriveLetter()) + "-]");
  ExpectInBorder(shown, tree.DosRoot() + "\\");
}

TEST_F(WindowsChooserTest, ALetterWithoutADriveKeepsTheDirectory) {
  // [-B-]: no second floppy drive on these machines.
  ASSERT_FALSE(GetLogicalDrives() & 2u);
  tree.File("PROG.BAS");
  Downs(3);
  console->Key("\r").Settle().Snapshot().Key("\x1B");
  EXPECT_EQ(Choose(), "");
  std::string path = tree.DosRoot() + "\\";
  ExpectInBorder(console->Snapshots().at(0), path);
  EXPECT_EQ(CurrentPath(), path);
}

TEST_F(WindowsChooserTest, AFileInASubdirectoryIsChosenByItsBareName) {
  tree.Dir("WORK");
  tree.File("WORK\\Übung.bas", "text");
  // [..] then [WORK]: into it, then past its [..] to the file.
  console->Extended(kScanDown).Key("\r").Settle().Snapshot().Extended(kScanDown).Key("\r");
  EXPECT_EQ(Choose(), "Übung.bas");
  std::string path = tree.DosRoot() + "\\WORK\\";
  ExpectInBorder(console->Snapshots().at(0), path);
  EXPECT_EQ(CurrentPath(), path);
}

TEST_F(WindowsChooserTest, EntersADirectoryAndLeavesItByItsParentEntry) {
  tree.Dir("WORK\\INNER");
  tree.File("WORK\\PROG.BAS");
  // [..] then [WORK]: into it, then its [..] (on the bar) back up, then
  // into it once more and Esc there.
  console->Extended(kScanDown).Key("\r").Settle().Snapshot();
  console->Key("\r").Settle().Snapshot();
  console->Extended(kScanDown).Key("\r").Settle().Key("\x1B");
  EXPECT_EQ(Choose(), "");
  const auto& shots = console->Snapshots();
  ASSERT_EQ(shots.size(), 2u);
  std::string root = tree.DosRoot() + "\\";
  ExpectInBorder(shots[0], root + "WORK\\");
  EXPECT_EQ(shots[0].Text(3, 3, 6), "[..]");
  std::vector<std::string> inWork = {shots[0].Text(4, 3, 10), shots[0].Text(5, 3, 10)};
  std::sort(inWork.begin(), inWork.end());
  EXPECT_EQ(inWork, (std::vector<std::string>{"PROG.BAS", "[INNER] "}));
  EXPECT_EQ(shots[0].Text(6, 3, 7), "[-A-]");
  EXPECT_EQ(BarRows(shots[0]), std::vector<int>{3});
  ExpectInBorder(shots[1], root);
  EXPECT_EQ(shots[1].Text(4, 3, 8), "[WORK]");
  EXPECT_EQ(BarRows(shots[1]), std::vector<int>{3});
  EXPECT_EQ(CurrentPath(), root + "WORK\\") << "Esc keeps the directory listed last";
}

TEST_F(WindowsChooserTest, NoMatchListsNoFilesThenEveryDriveLetter) {
  tree.File("PROG.BAS");
  // Enter on the placeholder lists the directory again.
  console->Settle().Snapshot().Key("\r").Settle().Snapshot().Key("\x1B");
  std::string result = "unset";
  ChooseFile("*.XYZ", result);
  EXPECT_TRUE(console->ScriptDone());
  EXPECT_EQ(result, "");
  const int drives = LastDriveLetter() + 1;
  ASSERT_LE(drives, 19) << "the drives fit in one screen below the placeholder";
  for (const ScreenSnapshot& s : console->Snapshots()) {
    EXPECT_EQ(s.Text(3, 3, 10), "No Files");
    for (int letter = 0; letter < drives; ++letter) {
      EXPECT_EQ(s.Text(4 + letter, 3, 7),
                std::string("[-") + static_cast<char>('A' + letter) + "-]")
          << letter;
    }
    EXPECT_EQ(s.Text(4 + drives, 2, 3), "\xC0\xC4") << "the bottom border below the last drive";
    EXPECT_EQ(BarRows(s), std::vector<int>{3});
  }
}

struct PageCase {
  const char* name;
  std::vector<unsigned char> keys;  // scan codes
  int entry;                        // highlighted afterwards; 0 and below count from the last
  int top;                          // shown on the first row; the same
};

TEST_F(WindowsChooserTest, KeysPageThroughMoreThanTwentyEntries) {
  const std::vector<unsigned char> downs21(21, kScanDown);
  std::vector<unsigned char> backUp = downs21;
  backUp.insert(backUp.end(), 20, kScanUp);
  const PageCase cases[] = {
      {"PgDn steps 19", {kScanPgDn}, 20, 1},
      {"second PgDn stops at the last", {kScanPgDn, kScanPgDn}, 0, -19},
      {"End steps like PgDn", {kScanEnd}, 20, 1},
      {"PgUp steps 19 back", {kScanPgDn, kScanPgDn, kScanPgUp}, -19, -19},
      {"Home twice reaches the top", {kScanPgDn, kScanPgDn, kScanHome, kScanHome}, 1, 1},
      {"Down past the last row", downs21, 22, 3},
      {"Up past the first row", backUp, 2, 2},
  };
  for (int i = 0; i < 27; ++i) tree.File("F" + std::to_string(100 + i) + ".BAS");
  BuildFileList("*.*", 49);
  const std::vector<FileEntry> list = FileList;
  const int count = static_cast<int>(list.size());
  ASSERT_EQ(count, 1 + 27 + LastDriveLetter() + 1);
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedMemoryConsole fresh;
    for (unsigned char key : c.keys) fresh->Extended(key);
    fresh->Settle().Snapshot().Key("\x1B");
    std::string result;
    ChooseFile("*.*", result);
    const ScreenSnapshot& s = fresh->Snapshots().at(0);
    int entry = c.entry > 0 ? c.entry : count + c.entry;
    int top = c.top > 0 ? c.top : count + c.top;
    EXPECT_EQ(BarRows(s), std::vector<int>{entry - top + 3});
    for (int r = 3; r <= 22; ++r) {
      std::string reading = Reading(list[top + r - 4]);
      EXPECT_EQ(s.Text(r, 3, 2 + static_cast<int>(reading.size())), reading) << r;
    }
  }
}

}  // namespace
}  // namespace bastidy
