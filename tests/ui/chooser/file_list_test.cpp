/*
 * Builds small directory trees on disk, calls BuildFileList with a mask and compares the global
 * FileList, whose entries pair a text with a kind: 16 for a directory, 32 for a file. The fixture
 * enters the scratch tree before a test body runs, so masks and relative chdir calls apply to it.
 * The last tests check the DOS form of the current directory and the drive calls.
 */
#include "ui/chooser/file_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/scratch_dir.h"

namespace bastidy {

void PrintTo(const FileEntry& entry, std::ostream* out) {
  *out << "{" << entry.text << ", " << entry.kind << "}";
}

namespace {

// The one drive there is; A: and B: stand for none and are not listed.
const std::vector<FileEntry> kDriveEntries = {{"[-C-]", DriveEntryKind}};

class FileListTest : public ::testing::Test {
 protected:
  ScratchDir tree{ScratchDir::kEnter};
};

TEST_F(FileListTest, NothingMatchingGivesPlaceholderThenDrives) {
  tree.File("prog.bas");
  BuildFileList("*.xyz", 49);
  std::vector<FileEntry> expected = {{"No Files", NoFilesKind}};
  expected.insert(expected.end(), kDriveEntries.begin(), kDriveEntries.end());
  EXPECT_EQ(FileList, expected);
}

TEST_F(FileListTest, ParentFirstThenEveryMatchThenDrives) {
  tree.Dir("sub");
  tree.File("prog.bas");
  tree.File("notes.txt");
  tree.File("LONGNAME.BAS");
  std::string longName(200, 'n');
  tree.File(longName);
  BuildFileList("*.*", 49);
  // "..", the five names created above and the one drive. The 200-letter name has no dot, yet
  // "*.*" must match it.
  ASSERT_EQ(FileList.size(), 6u + 1u);
  EXPECT_EQ(FileList.front(), (FileEntry{"..", 16}));
  // In name order, letters compared without regard to case.
  std::vector<FileEntry> middle(FileList.begin() + 1, FileList.begin() + 6);
  std::vector<FileEntry> expected = {
      {"LONGNAME.BAS", 32}, {longName, 32}, {"notes.txt", 32}, {"prog.bas", 32}, {"sub", 16}};
  EXPECT_EQ(middle, expected);
  EXPECT_EQ(std::vector<FileEntry>(FileList.end() - 1, FileList.end()), kDriveEntries);
}

TEST_F(FileListTest, SecondBuildReplacesTheFirst) {
  tree.File("one.bas");
  tree.File("two.txt");
  BuildFileList("*.*", 49);
  // The mask ignores case, and ".." is absent from the result because it does not match "*.TXT".
  BuildFileList("*.TXT", 49);
  std::vector<FileEntry> expected = {{"two.txt", 32}};
  expected.insert(expected.end(), kDriveEntries.begin(), kDriveEntries.end());
  EXPECT_EQ(FileList, expected);
}

TEST_F(FileListTest, CurrentPathHasLeadingAndTrailingBackslash) {
  tree.Dir("WORK/SRC");
  ASSERT_EQ(chdir("WORK/SRC"), 0);
  EXPECT_EQ(CurrentPath(), tree.DosRoot() + "\\WORK\\SRC\\");
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(CurrentPath(), "C:\\");
  ASSERT_EQ(chdir(tree.Path("WORK/SRC").c_str()), 0);
  // Removing the directory the process stands in leaves it without a path, so only the drive comes
  // back, without a backslash.
  ASSERT_EQ(rmdir(tree.Path("WORK/SRC").c_str()), 0);
  EXPECT_EQ(CurrentPath(), "C:") << "a directory that cannot be told";
}

TEST_F(FileListTest, DrivesReportLettersUpToCAndCStaysCurrent) {
  int drive = -1;
  GetCurrentDrive(drive);
  EXPECT_EQ(drive, 2);
  for (int select : {0, 1, 2}) {
    // The drive goes in and 3 comes back, whichever was asked for.
    int inOut = select;
    SelectDrive(inOut);
    EXPECT_EQ(inOut, 3) << select;
    GetCurrentDrive(drive);
    EXPECT_EQ(drive, 2);
  }
  EXPECT_EQ(ProbeDrive(0), 0x80);
  EXPECT_EQ(ProbeDrive(1), 0x80);
  EXPECT_NE(ProbeDrive(2), 0x80);
}

}  // namespace
}  // namespace bastidy
