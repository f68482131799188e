// The file chooser on the Windows directories and drives, driven on the
// in-memory console: the path in its top border, the machine's drive
// letters, a letter that does not answer, and a file chosen in a
// subdirectory.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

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
  std::string path = tree.DosRoot() + "\\";
  ASSERT_LE(path.size(), 60u) << "the scratch directory's path fits in the border";
  EXPECT_EQ(shown.Text(2, 8, 7 + static_cast<int>(path.size())), path);
}

TEST_F(WindowsChooserTest, ALetterWithoutADriveKeepsTheDirectory) {
  // [-B-]: no second floppy drive on these machines.
  ASSERT_FALSE(GetLogicalDrives() & 2u);
  tree.File("PROG.BAS");
  Downs(3);
  console->Key("\r").Settle().Snapshot().Key("\x1B");
  EXPECT_EQ(Choose(), "");
  std::string path = tree.DosRoot() + "\\";
  EXPECT_EQ(console->Snapshots().at(0).Text(2, 8, 7 + static_cast<int>(path.size())), path);
  EXPECT_EQ(CurrentPath(), path);
}

TEST_F(WindowsChooserTest, AFileInASubdirectoryIsChosenByItsBareName) {
  tree.Dir("WORK");
  tree.File("WORK\\Übung.bas", "text");
  // [..] then [WORK]: into it, then past its [..] to the file.
  console->Extended(kScanDown).Key("\r").Settle().Snapshot().Extended(kScanDown).Key("\r");
  EXPECT_EQ(Choose(), "Übung.bas");
  std::string path = tree.DosRoot() + "\\WORK\\";
  EXPECT_EQ(console->Snapshots().at(0).Text(2, 8, 7 + static_cast<int>(path.size())), path);
  EXPECT_EQ(CurrentPath(), path);
}

}  // namespace
}  // namespace bastidy
