// Directories and drives on Windows: the search with the file system's own
// attributes, the real drive letters, a drive without a medium, and the DOS
// form of the current directory.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/directory_search.h"
#include "platform/drives.h"
#include "platform/windows/wide_text.h"
#include "tests/support/scratch_dir.h"
#include "ui/chooser/file_list.h"

namespace bastidy {
namespace {

class WindowsDirectoriesTest : public ::testing::Test {
 protected:
  // Also makes the scratch directory the current one, which is why the tests can use bare file
  // names and masks.
  ScratchDir tree{ScratchDir::kEnter};
};

// Runs a search to its end; any status other than 0 stops it, so a mask without matches gives an
// empty set. FindNext takes no handle, so each record is copied out before the search moves on. A
// set makes the comparison independent of the order in which the file system lists entries.
std::set<std::pair<std::string, int>> Search(const std::string& mask, int attributes) {
  std::set<std::pair<std::string, int>> found;
  for (int status = FindFirst(mask, attributes); status == 0; status = FindNext()) {
    found.insert({LastSearchRecord().name, LastSearchRecord().attribute});
  }
  return found;
}

TEST_F(WindowsDirectoriesTest, SearchGivesTheFileSystemsAttributes) {
  tree.Dir("SUB");
  tree.File("PROG.BAS");
  tree.File("READ.ME");
  tree.File("HIDDEN.BAS");
  tree.File("SYSTEM.BAS");
  tree.File("Überblick.bas");
  // The call replaces all attributes, so archive is named again: 0x20 + 0x01 gives the 0x21
  // expected for READ.ME.
  SetFileAttributesW(L"READ.ME", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  SetFileAttributesW(L"HIDDEN.BAS", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  SetFileAttributesW(L"SYSTEM.BAS", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);

  // What the chooser asks for: files and directories, nothing hidden.
  std::set<std::pair<std::string, int>> expected = {{"..", kAttributeDirectory},
                                                    {"SUB", kAttributeDirectory},
                                                    {"PROG.BAS", kAttributeArchive},
                                                    {"READ.ME", 0x21},
                                                    {"Überblick.bas", kAttributeArchive}};
  // 0x31 is archive, directory and read-only. Hidden (0x02) and system (0x04) are missing from it,
  // which keeps HIDDEN.BAS and SYSTEM.BAS out; the 0x27 search below has both bits but not the
  // directory bit.
  EXPECT_EQ(Search("*.*", 0x31), expected);
  // Without the directory bit only files; the DOS masks ignore case.
  EXPECT_EQ(Search("*.bas", 0x21),
            (std::set<std::pair<std::string, int>>{{"PROG.BAS", kAttributeArchive},
                                                   {"Überblick.bas", kAttributeArchive}}));
  // Hidden and system entries come when asked for.
  EXPECT_EQ(Search("??????.BAS", 0x27),
            (std::set<std::pair<std::string, int>>{{"HIDDEN.BAS", 0x22}, {"SYSTEM.BAS", 0x24}}));
  EXPECT_EQ(FindFirst("*.XYZ", 0x31), kDosNoMoreFiles);
  // Windows refuses to delete a read-only file, so the marks come off before the directory is
  // removed.
  for (const char* name : {"READ.ME", "HIDDEN.BAS", "SYSTEM.BAS"}) {
    SetFileAttributesW(WideFromUtf8(name).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(WindowsDirectoriesTest, TheDriveListEndsAtTheLastDriveLetter) {
  DWORD present = GetLogicalDrives();
  // Bit 0 stands for A:, so last is the number of the highest letter in use.
  int last = 0;
  for (int letter = 0; letter < 26; ++letter) {
    if (present & (1u << letter)) last = letter;
  }
  tree.File("ONLY.BAS");
  BuildFileList("*.BAS", 49);
  // One file, then every letter from A up to the last, whether or not it has a drive: with C: as
  // the last, 1 + 2 + 1 = 4 entries.
  ASSERT_EQ(FileList.size(), 1u + static_cast<std::size_t>(last) + 1u);
  EXPECT_EQ(FileList[0].text, "ONLY.BAS");
  EXPECT_EQ(FileList[1].text, "[-A-]");
  EXPECT_EQ(FileList.back().text, std::string("[-") + static_cast<char>('A' + last) + "-]");
  EXPECT_EQ(BiosProbeDrive(2), 0) << "C: answers";
}

TEST_F(WindowsDirectoriesTest, ADriveWithoutAMediumAnswersNotReady) {
  // A letter standing for a place that is not there, as an empty card
  // reader's letter does.
  int free = -1;
  DWORD present = GetLogicalDrives();
  // Searches from Z: down to E: and takes the first unused letter, leaving A: to D: alone.
  for (int letter = 25; letter > 3 && free < 0; --letter) {
    if (!(present & (1u << letter))) free = letter;
  }
  ASSERT_GE(free, 0);
  EXPECT_EQ(BiosProbeDrive(free), kDriveNotReady) << "no drive at all";
  wchar_t device[3] = {static_cast<wchar_t>(L'A' + free), L':', 0};
  std::wstring nowhere = WideFromUtf8(tree.Path("no-medium"));
  // Maps the letter to a path that was never created: Windows then lists the drive, but nothing
  // behind it can be opened.
  if (!DefineDosDeviceW(0, device, nowhere.c_str())) GTEST_SKIP() << "no drive letters to lend";
  EXPECT_TRUE(GetLogicalDrives() & (1u << free));
  EXPECT_EQ(BiosProbeDrive(free), kDriveNotReady) << "a drive without a medium";
  int current = DosCurrentDrive();
  DosSelectDrive(free);
  EXPECT_EQ(DosCurrentDrive(), current) << "it cannot be made current";
  // The mapping would outlive the test process. The checks since it was made are EXPECTs, so a
  // failure among them still gets here.
  DefineDosDeviceW(DDD_REMOVE_DEFINITION, device, nullptr);
}

TEST_F(WindowsDirectoriesTest, PathsInTheDosForm) {
  tree.Dir("WORK\\SRC");
  ASSERT_TRUE(EnterDirectory("WORK"));
  ASSERT_TRUE(EnterDirectory("SRC"));
  // CurrentPath ends in a backslash, CurrentDirectoryText does not.
  EXPECT_EQ(CurrentPath(), tree.DosRoot() + "\\WORK\\SRC\\");
  EXPECT_EQ(CurrentDirectoryText(), tree.DosRoot() + "\\WORK\\SRC");
  std::string directory;
  ASSERT_TRUE(DosCurrentDirectory(directory));
  // DosCurrentDirectory leaves out the drive, so the first three characters, as in "C:\", are cut
  // from the expected text.
  EXPECT_EQ(directory, tree.DosRoot().substr(3) + "\\WORK\\SRC");
  ASSERT_TRUE(EnterDirectory(".."));
  EXPECT_EQ(CurrentPath(), tree.DosRoot() + "\\WORK\\");
  ASSERT_TRUE(ChangeDirectoryText("C:\\"));
  EXPECT_EQ(CurrentPath(), "C:\\");
  // The root of a drive lists no "..".
  EXPECT_EQ(Search("..", 0x31).size(), 0u);
  // A failed change must leave the current directory where it was.
  EXPECT_FALSE(EnterDirectory("no such directory"));
  EXPECT_EQ(CurrentPath(), "C:\\");
}

}  // namespace
}  // namespace bastidy
