/*
 * Checks the drive calls, which answer for drive 2, C:, alone, and the conversion between DOS path
 * texts and the real current directory. That directory belongs to the whole process, so the
 * fixture enters a fresh tree for each test. The tests compare two views of it, the DOS text and
 * WorkingDirectory.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/scratch_dir.h"

namespace bastidy {
namespace {

TEST(DrivesTest, OnlyDriveCAnswersAndItStaysCurrent) {
  struct Case {
    int drive, status;
  } cases[] = {{0, 0x80}, {1, 0x80}, {2, 0}, {3, 0x80}, {25, 0x80}};
  for (const Case& c : cases) EXPECT_EQ(BiosProbeDrive(c.drive), c.status) << c.drive;
  // Selecting answers 3 whichever of these drives is asked for, and the current drive stays 2.
  for (int drive : {0, 1, 2, 7}) {
    EXPECT_EQ(DosSelectDrive(drive), 3);
    EXPECT_EQ(DosCurrentDrive(), 2);
  }
  // Of the letters up to C:, only the drive there is gets listed.
  EXPECT_FALSE(DriveLetterListed(0));
  EXPECT_FALSE(DriveLetterListed(1));
  EXPECT_TRUE(DriveLetterListed(2));
}

class DirectoryTextTest : public ::testing::Test {
 protected:
  void SetUp() override { tree.Dir("a/b c"); }
  ScratchDir tree{ScratchDir::kEnter};
};

TEST_F(DirectoryTextTest, CurrentDirectoryTextRoundTrips) {
  EXPECT_EQ(CurrentDirectoryText(), tree.DosRoot());
  std::string start = CurrentDirectoryText();
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(CurrentDirectoryText(), "C:\\");
  ASSERT_TRUE(ChangeDirectoryText(start));
  EXPECT_EQ(WorkingDirectory(), tree.Root());
  // A relative path works here because ChangeDirectoryText has just gone back to the tree's root.
  ASSERT_EQ(chdir("a/b c"), 0);
  EXPECT_EQ(CurrentDirectoryText(), tree.DosRoot() + "\\a\\b c");
}

TEST_F(DirectoryTextTest, ChangeDirectoryTextForms) {
  struct Case {
    std::string path;
    bool changes;
    std::string ends;  // where it leaves the current directory, below the root
  } cases[] = {
      {"a", true, "/a"},
      {"a\\b c", true, "/a/b c"},
      {"c:a", true, "/a"},
      {tree.DosRoot() + "\\a\\b c", true, "/a/b c"},
      {tree.DosRoot().substr(2) + "\\a", true, "/a"},
      {"C:", true, ""},
      {"a\\..", true, ""},
      {"missing", false, ""},
      {"D:\\", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // Each case starts from the root again, since a successful one moves the process; a failed one
    // must leave it there.
    ASSERT_EQ(chdir(tree.Root().c_str()), 0);
    EXPECT_EQ(ChangeDirectoryText(c.path), c.changes) << c.path;
    EXPECT_EQ(WorkingDirectory(), tree.Root() + c.ends) << c.path;
  }
  // Successful calls need not clear errno, so an old value could satisfy the check below.
  errno = 0;
  EXPECT_FALSE(ChangeDirectoryText("D:\\"));
  EXPECT_NE(errno, 0);
}

// Here a backslash is part of the name, while ChangeDirectoryText reads it as a separator.
TEST_F(DirectoryTextTest, EnterDirectoryTakesNamesAsTheyAre) {
  tree.Dir("back\\slash");
  EXPECT_TRUE(EnterDirectory("back\\slash"));
  EXPECT_EQ(WorkingDirectory(), tree.Root() + "/back\\slash");
  EXPECT_TRUE(EnterDirectory(".."));
  EXPECT_FALSE(EnterDirectory("missing"));
  EXPECT_EQ(WorkingDirectory(), tree.Root());
}

// The process still stands in the removed directory, which has no path left to report.
TEST_F(DirectoryTextTest, RemovedDirectoryGivesTheDriveAlone) {
  ASSERT_EQ(chdir("a/b c"), 0);
  ASSERT_EQ(rmdir(tree.Path("a/b c").c_str()), 0);
  std::string directory = "unchanged";
  EXPECT_FALSE(DosCurrentDirectory(directory));
  EXPECT_EQ(CurrentDirectoryText(), "C:");
}

}  // namespace
}  // namespace bastidy
