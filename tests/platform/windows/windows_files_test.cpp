// The organizer on Windows files: names in any script, a source another
// program holds open, read-only files, names that differ only in case, paths
// beyond the old 260-character limit.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/job/organize.h"
#include "engine/job/scratch_file.h"
#include "platform/file_service.h"
#include "platform/windows/wide_text.h"
#include "tests/support/scratch_dir.h"

namespace bastidy {
namespace {

// The SUBs stand in reverse alphabetical order with no blank lines between them, so a file that
// was left as it was cannot pass for kOrganized.
const std::string kSource = "X = 1\r\nSUB Zed\r\nEND SUB\r\nSUB Alpha\r\nEND SUB\r\n";
const std::string kOrganized = "X = 1\r\n\r\nSUB Alpha\r\nEND SUB\r\n\r\nSUB Zed\r\nEND SUB\r\n";

// Whole files by UTF-8 name, through the wide API.
void Put(const std::string& name, const std::string& bytes) {
  HANDLE file = CreateFileW(WidePath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // ASSERT_NE returns from Put alone, which has to be void for that; the calling test runs on with
  // the failure recorded.
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // The handle was opened with share mode 0, so until it is closed neither Get nor the organizer
  // can open the file.
  CloseHandle(file);
}

// "(missing)" stands for any failed open, such as a file that someone still holds for writing, and
// not just for an absent one.
std::string Get(const std::string& name) {
  HANDLE file = CreateFileW(WidePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(missing)";
  // One read takes at most 65536 bytes, and a longer file would come back cut off; the longest
  // text here, kOrganized, has 49.
  std::string bytes(1 << 16, '\0');
  DWORD got = 0;
  ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  bytes.resize(got);
  return bytes;
}

bool Present(const std::string& name) {
  return GetFileAttributesW(WidePath(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether a run left a work file (temp-PID-XXXXXX.$$$, or its .BAK twin)
// in the directory.
bool WorkFilesIn(const std::string& directory) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(WidePath(directory + "\\temp-*").c_str(), &found);
  // A search that fails for any reason counts as no work files, so a wrong directory name would
  // also give false.
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

bool ReadOnly(const std::string& name) {
  DWORD attributes = GetFileAttributesW(WidePath(name).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first comparison a missing file
  // would read as read-only.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

class WindowsFilesTest : public ::testing::Test {
 protected:
  ScratchDir dir;
};

TEST_F(WindowsFilesTest, NamesInAnyScriptAreOrganizedAndBackedUp) {
  for (std::string stem : {"Prüfung", "программа", "プログラム"}) {
    Put(dir.Path(stem + ".bas"), kSource);
    JobResult result = OrganizeInPlace(dir.Path(stem + ".bas"), {});
    EXPECT_EQ(result.status, JobStatus::kOrganized) << stem << ": " << result.message;
    EXPECT_EQ(Get(dir.Path(stem + ".bas")), kOrganized) << stem;
    // The backup must hold the bytes from before the run, which shows that the old text was kept
    // and not a second copy of the new one.
    EXPECT_EQ(Get(dir.Path(stem + ".BAK")), kSource) << stem;
    EXPECT_FALSE(WorkFilesIn(dir.Path()));
  }
}

TEST_F(WindowsFilesTest, ASourceHeldOpenByAnotherProgramIsAClearErrorAndNothingChanges) {
  const std::string source = dir.Path("HELD.BAS");
  Put(source, kSource);
  Put(dir.Path("HELD.BAK"), "old backup");
  // Another program reads it and lets no one rename or delete it meanwhile.
  HANDLE other = CreateFileW(WidePath(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  // Without this handle the run would have nothing in its way, so the test stops here if the open
  // failed.
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  JobResult result = OrganizeInPlace(source, {});
  // The handle stays open for the whole run and is closed ahead of the checks, because a failing
  // ASSERT below returns at once and would leak it.
  CloseHandle(other);
  EXPECT_EQ(result.status, JobStatus::kFailed);
  // This has to be fatal, since the next line dereferences the error.
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->Number(), kPermissionDenied);
  EXPECT_NE(result.message.find("open in another program"), std::string::npos) << result.message;
  EXPECT_EQ(Get(source), kSource);
  // The earlier backup must survive as well: a run that replaced it before it found the source
  // locked would show here.
  EXPECT_EQ(Get(dir.Path("HELD.BAK")), "old backup");
  EXPECT_FALSE(WorkFilesIn(dir.Path()));
}

TEST_F(WindowsFilesTest, AReadOnlySourceStaysReadOnlyRunAfterRun) {
  const std::string source = dir.Path("LOCKED.BAS");
  Put(source, kSource);
  // The attribute is set after Put, whose open for writing would fail on a read-only file.
  ASSERT_TRUE(SetFileAttributesW(WidePath(source).c_str(), FILE_ATTRIBUTE_READONLY));
  // The second run replaces the read-only backup that the first one left
  // (organizing the organized text gives the same text).
  for (int run = 1; run <= 2; ++run) {
    JobResult result = OrganizeInPlace(source, {});
    EXPECT_EQ(result.status, JobStatus::kOrganized) << run << ": " << result.message;
    EXPECT_EQ(Get(source), kOrganized) << run;
    // Each backup is the source as that run found it: run 1 reads kSource and backs that up, run 2
    // reads the kOrganized text that run 1 wrote.
    EXPECT_EQ(Get(dir.Path("LOCKED.BAK")), run == 1 ? kSource : kOrganized) << run;
    EXPECT_TRUE(ReadOnly(source)) << run;
    EXPECT_FALSE(WorkFilesIn(dir.Path())) << run;
  }
}

TEST_F(WindowsFilesTest, NamesThatDifferOnlyInCaseAreOneFile) {
  Put(dir.Path("Prog.bas"), kSource);
  FileStatus lower, upper, other;
  ASSERT_TRUE(StatusOfName(dir.Path("prog.bas"), lower, true));
  ASSERT_TRUE(StatusOfName(dir.Path("PROG.BAS"), upper, true));
  // Other.bas gets the same bytes as Prog.bas, so the identities compared below can differ only by
  // file, not by content.
  Put(dir.Path("Other.bas"), kSource);
  ASSERT_TRUE(StatusOfName(dir.Path("Other.bas"), other, true));
  EXPECT_EQ(lower.identity, upper.identity);
  EXPECT_FALSE(lower.identity == other.identity);

  // «prog.bak» would be its own backup «prog.BAK», and «temp-1-abcdef.$$$»
  // is named like a work file: both are refused and left alone.
  for (std::string name : {"prog.bak", "temp-1-abcdef.$$$"}) {
    Put(dir.Path(name), kSource);
    JobResult result = OrganizeInPlace(dir.Path(name), {});
    EXPECT_EQ(result.status, JobStatus::kRefused) << name << ": " << result.message;
    EXPECT_EQ(Get(dir.Path(name)), kSource) << name;
  }
}

TEST_F(WindowsFilesTest, PathsBeyondTheOldLimitWork) {
  std::string deep = dir.Path();
  // Each pass adds 41 characters and creates one level, because CreateDirectoryW does not make
  // missing parents. From a 60-character start, six passes give 306, so the directory alone is
  // already past the limit before the file name is added.
  while (deep.size() < 300) {
    deep += "\\" + std::string(40, 'd');
    ASSERT_TRUE(CreateDirectoryW(WidePath(deep).c_str(), nullptr)) << deep.size();
  }
  const std::string source = deep + "\\LONG.BAS";
  Put(source, kSource);
  JobResult result = OrganizeInPlace(source, {});
  EXPECT_EQ(result.status, JobStatus::kOrganized) << result.message;
  EXPECT_EQ(Get(source), kOrganized);
  EXPECT_EQ(Get(deep + "\\LONG.BAK"), kSource);
  EXPECT_FALSE(WorkFilesIn(deep));
}

TEST_F(WindowsFilesTest, NoBackupReplacesTheSourceInOneStep) {
  const std::string source = dir.Path("ONLY.BAS");
  Put(source, kSource);
  // With the backup off, the source must still end up organized and no .BAK may be left beside it.
  JobResult result = OrganizeInPlace(source, {.keepBackup = false});
  EXPECT_EQ(result.status, JobStatus::kOrganized) << result.message;
  EXPECT_EQ(Get(source), kOrganized);
  EXPECT_FALSE(Present(dir.Path("ONLY.BAK")));
}

TEST_F(WindowsFilesTest, ScratchFilesLiveInTheTemporaryDirectoryAndGo) {
  // The name is kept outside the block because the ScratchFile is destroyed at its end, and the
  // last check needs the name after that.
  std::string name;
  {
    ScratchFile scratch;
    name = scratch.Name();
    EXPECT_TRUE(Present(name));
    wchar_t temporary[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temporary);
    // rfind with position 0 can match only at the very start, so this tests that the name begins
    // with the temporary directory.
    EXPECT_EQ(name.rfind(Utf8FromWide(temporary), 0), 0u) << name;
  }
  EXPECT_FALSE(Present(name));
}

// Codes that are close in meaning stay apart: a missing file gives ENOENT but a missing directory
// ENOTDIR, and a denied access gives EACCES but a file in use EBUSY.
TEST(WindowsErrorTest, SystemErrorsBecomeTheErrnoValuesOfTheirMeaning) {
  struct Case {
    DWORD code;
    int errnoValue;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, ENOENT},   {ERROR_PATH_NOT_FOUND, ENOTDIR},
      {ERROR_ACCESS_DENIED, EACCES},    {ERROR_SHARING_VIOLATION, EBUSY},
      {ERROR_LOCK_VIOLATION, EBUSY},    {ERROR_DISK_FULL, ENOSPC},
      {ERROR_HANDLE_DISK_FULL, ENOSPC}, {ERROR_NOT_READY, ENXIO},
      {ERROR_WRITE_PROTECT, EROFS},     {ERROR_NOT_SAME_DEVICE, EXDEV},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrnoFromWindowsError(c.code), c.errnoValue) << c.code;
}

}  // namespace
}  // namespace bastidy
