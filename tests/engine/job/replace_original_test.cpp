// Replacing a source in place: what is kept when a step fails, and the
// sources that must be refused.
#include "engine/job/replace_original.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/job/organize.h"
#include "engine/scan/scan.h"
#include "tests/support/organizer_test_support.h"
#include "text/system_calls.h"

namespace bastidy {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::ScratchDir;
using testing::Text;
using testing::WriteFile;

// The text before a job and the text it gives without dividers. Backups are compared with the
// first, replaced sources with the second.
const std::string& kSource = testing::kTwoProcedures;
const std::string& kOrganized = testing::kTwoProceduresOrganized;

// Each test gets its own fixture object and so its own directory, but the system call table and
// IgnoreErrors belong to the whole process and must be put back by hand.
class ReplaceOriginalTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetSystemCalls();
    IgnoreErrors = false;
  }
  ScratchDir dir;
};

// The plain successful run: the new text takes the source's name, the original takes the backup's
// name, and the earlier backup is gone. No work file may stay behind.
TEST_F(ReplaceOriginalTest, KeepsTheOldTextAsBackupAndReplacesAnOldBackup) {
  WriteFile(dir.Path("PROG.BAS"), kSource);
  WriteFile(dir.Path("PROG.BAK"), "old backup");
  JobResult result = OrganizeInPlace(dir.Path("PROG.BAS"), {});
  EXPECT_EQ(result.status, JobStatus::kOrganized);
  EXPECT_EQ(result.message, "Done! Original Saved as " + dir.Path("PROG.BAK"));
  EXPECT_EQ(result.summary, " 5 lines and 2 Subs/Functions Found.");
  EXPECT_EQ(ReadFile(dir.Path("PROG.BAS")), kOrganized);
  EXPECT_EQ(ReadFile(dir.Path("PROG.BAK")), kSource);
  EXPECT_TRUE(testing::RunFilesIn(dir.Path()).empty());
  // A finished job leaves this flag set, which is why TearDown clears it.
  EXPECT_TRUE(IgnoreErrors);
}

// If the name were cut at the first dot, both sources would have a.BAK as their backup and the
// second run would overwrite the first one's original. The extra REM line makes the two backups
// differ, so a mix-up shows.
TEST_F(ReplaceOriginalTest, BackupNamesFromTheLastDotKeepEachOthersBackups) {
  WriteFile(dir.Path("a.x.bas"), kSource);
  WriteFile(dir.Path("a.y.bas"), kSource + "REM y\r\n");
  ASSERT_EQ(OrganizeInPlace(dir.Path("a.x.bas"), {}).status, JobStatus::kOrganized);
  ASSERT_EQ(OrganizeInPlace(dir.Path("a.y.bas"), {}).status, JobStatus::kOrganized);
  EXPECT_EQ(ReadFile(dir.Path("a.x.BAK")), kSource);
  EXPECT_EQ(ReadFile(dir.Path("a.y.BAK")), kSource + "REM y\r\n");
}

// Only README.bas exists, so the job can succeed only by adding the ending before it opens the
// source. The backup name then comes from the completed name.
TEST_F(ReplaceOriginalTest, NameWithoutDotGetsBasAppended) {
  WriteFile(dir.Path("README.bas"), kSource);
  JobResult result = OrganizeInPlace(dir.Path("README"), {});
  EXPECT_EQ(result.message, "Done! Original Saved as " + dir.Path("README.BAK"));
  EXPECT_EQ(ReadFile(dir.Path("README.bas")), kOrganized);
}

TEST_F(ReplaceOriginalTest, WithoutBackupOnlyTheSourceChanges) {
  WriteFile(dir.Path("p.bas"), kSource);
  // Without dividers the text is the same as with default options; only the backup is left out.
  JobResult result =
      OrganizeInPlace(dir.Path("p.bas"), {.useDividers = false, .keepBackup = false});
  EXPECT_EQ(result.status, JobStatus::kOrganized);
  EXPECT_EQ(ReadFile(dir.Path("p.bas")), kOrganized);
  EXPECT_FALSE(Exists(dir.Path("p.BAK")));
}

TEST_F(ReplaceOriginalTest, NewFileKeepsThePermissionBits) {
  WriteFile(dir.Path("p.bas"), kSource);
  // The source's name ends up on a newly created file, so the mode has to be carried over from the
  // original or it would be lost.
  ASSERT_EQ(::chmod(dir.Path("p.bas").c_str(), 0640), 0);
  ASSERT_EQ(OrganizeInPlace(dir.Path("p.bas"), {}).status, JobStatus::kOrganized);
  struct stat status {};
  ASSERT_EQ(::stat(dir.Path("p.bas").c_str(), &status), 0);
  // The mask drops the file type bits of st_mode and keeps the permissions with the set-id and
  // sticky bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// As root, a file of another user stays that user's.
TEST_F(ReplaceOriginalTest, NewFileKeepsTheOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  WriteFile(dir.Path("p.bas"), kSource);
  ASSERT_EQ(::chown(dir.Path("p.bas").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(dir.Path("p.bas").c_str(), 0640), 0);
  ASSERT_EQ(OrganizeInPlace(dir.Path("p.bas"), {}).status, JobStatus::kOrganized);
  // Both names are checked, since p.bas is a new file that must be given the owner, while p.BAK
  // holds the original.
  for (const char* name : {"p.bas", "p.BAK"}) {
    struct stat status {};
    ASSERT_EQ(::stat(dir.Path(name).c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u) << name;
    EXPECT_EQ(status.st_gid, 65534u) << name;
    EXPECT_EQ(status.st_mode & 07777, 0640u) << name;
  }
}

// Where the process may not set the owner, the job still succeeds.
TEST_F(ReplaceOriginalTest, AnOwnerThatCannotBeKeptIsNoError) {
  WriteFile(dir.Path("p.bas"), kSource);
  ASSERT_EQ(::chmod(dir.Path("p.bas").c_str(), 0604), 0);
  // Refusing the change of owner here gives the same result for root and for an ordinary user. The
  // mode 0604 must still be kept, so a refused owner may not cut short the rest of the work.
  SystemCalls.fchown = [](int, uid_t, gid_t) {
    errno = EPERM;
    return -1;
  };
  JobResult result = OrganizeInPlace(dir.Path("p.bas"), {});
  EXPECT_EQ(result.status, JobStatus::kOrganized) << result.message;
  EXPECT_EQ(ReadFile(dir.Path("p.bas")), kOrganized);
  struct stat status {};
  ASSERT_EQ(::stat(dir.Path("p.bas").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
}

TEST_F(ReplaceOriginalTest, SymbolicLinkSourceIsOrganizedAtItsTarget) {
  ASSERT_EQ(::mkdir(dir.Path("real").c_str(), 0755), 0);
  WriteFile(dir.Path("real/prog.bas"), kSource);
  // The target is relative, so it is resolved from the directory of the link.
  ASSERT_EQ(::symlink("real/prog.bas", dir.Path("link.bas").c_str()), 0);
  JobResult result = OrganizeInPlace(dir.Path("link.bas"), {});
  ASSERT_EQ(result.status, JobStatus::kOrganized) << result.message;
  struct stat status {};
  // lstat looks at the link itself; stat would follow it and report a regular file. A rename onto
  // the link's own name would have put a regular file in its place.
  ASSERT_EQ(::lstat(dir.Path("link.bas").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(ReadFile(dir.Path("link.bas")), kOrganized);
  // The backup stands beside the real file and takes its name from there, not from the link.
  EXPECT_EQ(ReadFile(dir.Path("real/prog.BAK")), kSource);
  EXPECT_FALSE(Exists(dir.Path("link.BAK")));
  EXPECT_TRUE(testing::RunFilesIn(dir.Path()).empty());
}

TEST_F(ReplaceOriginalTest, LinksNamedLikeAWorkFileAreNeitherWrittenThroughNorFollowed) {
  WriteFile(dir.Path("p.bas"), kSource);
  WriteFile(dir.Path("victim"), "keep me");
  // The name has the form of a work file, so clean-up may come across it, yet it is a link to a
  // file that is not the job's. Neither the link nor its target may be touched.
  ASSERT_EQ(::symlink("victim", dir.Path("temp-1-aaaaaa.$$$").c_str()), 0);
  EXPECT_EQ(OrganizeInPlace(dir.Path("p.bas"), {}).status, JobStatus::kOrganized);
  EXPECT_EQ(ReadFile(dir.Path("victim")), "keep me");
  EXPECT_TRUE(Exists(dir.Path("temp-1-aaaaaa.$$$")));
}

// Each of these sources would collide with a file the job itself makes or removes: X.BAK is its
// own backup name, the temp names look like run files, and h.bas shares its file with h.BAK. The
// refusal must come before the scan and leave the text as it was.
TEST_F(ReplaceOriginalTest, RefusesSourcesThatWouldDestroyThemselves) {
  struct Case {
    std::string name;
    bool keepBackup;
  };
  WriteFile(dir.Path("X.BAK"), kSource);
  WriteFile(dir.Path("temp-1-abcdef.$$$"), kSource);
  WriteFile(dir.Path("temp-1-abcdef.BAK"), kSource);
  WriteFile(dir.Path("h.bas"), kSource);
  // A second name of the same file, as a file system that ignores case has.
  ASSERT_EQ(::link(dir.Path("h.bas").c_str(), dir.Path("h.BAK").c_str()), 0);
  // Held open and locked, as a live run holds its work file, so that no
  // clean-up takes it for a leftover.
  int held = ::open(dir.Path("temp-1-abcdef.$$$").c_str(), O_RDONLY);
  // flock ties the lock to this open file, not to the process, so another open of the same file
  // meets it even within this test.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // The $$$ name is tried with and without a backup, because there the source's own name is the
  // trouble and leaving out the backup does not help.
  for (const Case& c :
       {Case{"X.BAK", true}, Case{"temp-1-abcdef.$$$", true}, Case{"temp-1-abcdef.$$$", false},
        Case{"temp-1-abcdef.BAK", true}, Case{"h.bas", true}}) {
    JobResult result =
        OrganizeInPlace(dir.Path(c.name), {.useDividers = false, .keepBackup = c.keepBackup});
    EXPECT_EQ(result.status, JobStatus::kRefused) << c.name;
    EXPECT_EQ(result.summary, "") << c.name << ": refused before it is read";
    // The next line dereferences the error, so a missing one has to stop the test.
    ASSERT_TRUE(result.error) << c.name;
    EXPECT_EQ(result.error->Number(), kPathFileAccessError);
    EXPECT_NE(result.message.find("rename it"), std::string::npos) << result.message;
    EXPECT_EQ(ReadFile(dir.Path(c.name)), kSource) << c.name;
  }
  ::close(held);
  // Without a backup nothing is in the way of «X.BAK».
  EXPECT_EQ(OrganizeInPlace(dir.Path("X.BAK"), {.useDividers = false, .keepBackup = false}).status,
            JobStatus::kOrganized);
}

TEST_F(ReplaceOriginalTest, UnterminatedProcedureChangesNothing) {
  std::string source = Text({"A", "SUB Open", "x"});
  WriteFile(dir.Path("p.bas"), source);
  JobResult result = OrganizeInPlace(dir.Path("p.bas"), {});
  EXPECT_EQ(result.status, JobStatus::kFailed);
  EXPECT_EQ(result.error->Number(), kReadPastEnd);
  EXPECT_EQ(result.message, "line 2: SUB without END SUB; nothing was changed.");
  EXPECT_EQ(ReadFile(dir.Path("p.bas")), source);
  EXPECT_TRUE(testing::RunFilesIn(dir.Path()).empty());
  EXPECT_FALSE(Exists(dir.Path("p.BAK")));
}

// A text without procedures has a status of its own, neither success nor failure, and leaves no
// backup or work file.
TEST_F(ReplaceOriginalTest, NothingToOrganizeCreatesNoFile) {
  WriteFile(dir.Path("p.bas"), "PRINT 1\r\n");
  JobResult result = OrganizeInPlace(dir.Path("p.bas"), {});
  EXPECT_EQ(result.status, JobStatus::kNothingToOrganize);
  EXPECT_EQ(result.message, "No SUBs/FUNCTIONs to Organize!");
  EXPECT_TRUE(testing::RunFilesIn(dir.Path()).empty());
  EXPECT_FALSE(Exists(dir.Path("p.BAK")));
}

// Seams that fail the calls whose numbers (from 1) are in a set.
unsigned failingCalls = 0;  // bit k - 1 for call k
// The errno value matters as well as the failure: a link refused with EPERM leads to a copy, one
// refused with EACCES fails the job.
int failingErrno = EACCES;
// One counter serves all the seams below, so a call number means "the nth rename" or "the nth
// link" only while a single counting seam is installed.
int calls = 0;
// Counts the call, then looks up its bit. With failingCalls at 1u << 1 | 1u << 2, call 1 goes
// through, calls 2 and 3 fail, and later ones go through again. Calls after the 31st are never
// failed, which also keeps the shift within the width of the mask. errno is set only when the call
// is to fail.
bool FailsNow() {
  ++calls;
  if (calls > 31 || (failingCalls & (1u << (calls - 1))) == 0) return false;
  errno = failingErrno;
  return true;
}
int FailingRename(const char* from, const char* to) {
  return FailsNow() ? -1 : ::rename(from, to);
}
int FailingLink(const char* existing, const char* newName) {
  return FailsNow() ? -1 : ::link(existing, newName);
}
int FailingFsync(int fd) {
  return FailsNow() ? -1 : ::fsync(fd);
}
ssize_t FailingRead(int fd, void* buffer, size_t count) {
  return FailsNow() ? -1 : ::read(fd, buffer, count);
}

// A failure at each step of the replacement: the source's name holds a
// whole text, the old backup stays, and the message says where the texts are.
TEST_F(ReplaceOriginalTest, AFailureAtEachStepKeepsTheSourceAndTheOldBackup) {
  // The first three seams count calls of one kind. kReadAfterLink refuses each link and counts
  // reads, to reach the copy made in the link's place.
  enum class Seam { kFsync, kLink, kRename, kReadAfterLink };
  struct Case {
    std::string step;
    Seam seam;
    unsigned failing;
    int errnoValue;
    bool ok;
    std::string sourceAfter;
    std::string messagePart;
    bool originalInRunFile;
  };
  // The renames come in order: new text onto the source, original onto the backup, and, if that
  // second one fails, original back onto the source. Failing only call 2 therefore restores the
  // source. Failing calls 2 and 3 leaves the new text under the source's name and the original
  // only in a run file, which the message has to name.
  const std::vector<Case> cases = {
      {"sync of the new text", Seam::kFsync, 1, EIO, false, kSource, "is unchanged", false},
      {"second name of the original", Seam::kLink, 1, EACCES, false, kSource, "is unchanged",
       false},
      {"new text onto the source", Seam::kRename, 1, EACCES, false, kSource, "is unchanged", false},
      {"original onto the backup", Seam::kRename, 1u << 1, EACCES, false, kSource,
       "still holds the old backup", false},
      {"original onto the backup and back", Seam::kRename, 1u << 1 | 1u << 2, EIO, false,
       kOrganized, "the new text is in ", true},
      // No hard links here: a synced copy takes the link's place.
      {"hard link refused", Seam::kLink, 1, EPERM, true, kOrganized, "Done!", false},
      {"copy in place of the link", Seam::kReadAfterLink, 1u << 1, EIO, false, kSource,
       "is unchanged", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // A directory for each case, so that the files left by one case are not counted in the next.
    ScratchDir here;
    const std::string source = here.Path("p.bas");
    WriteFile(source, kSource);
    WriteFile(here.Path("p.BAK"), "old backup");
    // The switch sets only the seam of this case, so the one from the case before must be taken
    // out first, and the count must start again at zero.
    ResetSystemCalls();
    calls = 0;
    failingCalls = c.failing;
    failingErrno = c.errnoValue;
    switch (c.seam) {
      case Seam::kFsync:
        SystemCalls.fsync = FailingFsync;
        break;
      case Seam::kLink:
        SystemCalls.link = FailingLink;
        break;
      case Seam::kRename:
        SystemCalls.rename = FailingRename;
        break;
      case Seam::kReadAfterLink:
        // EPERM sends the job to the copy, as in the case "hard link refused", but here the copy
        // then fails with EIO.
        SystemCalls.link = [](const char*, const char*) {
          errno = EPERM;
          return -1;
        };
        // The first read is the copy's; count it as call 2.
        calls = 1;
        SystemCalls.read = FailingRead;
        break;
    }
    JobResult result = OrganizeInPlace(source, {});
    EXPECT_EQ(result.status, c.ok ? JobStatus::kOrganized : JobStatus::kFailed);
    EXPECT_NE(result.message.find(c.messagePart), std::string::npos) << result.message;
    EXPECT_EQ(ReadFile(source), c.sourceAfter);
    // A failed job must leave the old backup, whichever step failed; only a successful one
    // replaces it.
    EXPECT_EQ(ReadFile(here.Path("p.BAK")), c.ok ? kSource : "old backup");
    std::vector<std::string> left = testing::RunFilesIn(here.Path());
    // Only when putting the original back fails too may a run file remain. It then holds the only
    // copy of the original, so its text and its path in the message are both checked.
    if (c.originalInRunFile) {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_TRUE(left[0].ends_with(".BAK"));
      EXPECT_EQ(ReadFile(here.Path(left[0])), kSource);
      EXPECT_NE(result.message.find("the original text in " + here.Path(left[0])),
                std::string::npos)
          << result.message;
    } else {
      EXPECT_TRUE(left.empty()) << left[0];
    }
  }
}

TEST_F(ReplaceOriginalTest, FailedSyncIsNotSuccess) {
  WriteFile(dir.Path("p.bas"), kSource);
  // Here each sync fails, not just the first. The job must report the I/O error instead of putting
  // a text in place that may not have reached the disk.
  SystemCalls.fsync = [](int) {
    errno = EIO;
    return -1;
  };
  JobResult result = OrganizeInPlace(dir.Path("p.bas"), {});
  EXPECT_EQ(result.status, JobStatus::kFailed);
  EXPECT_EQ(result.error->Number(), kDeviceIoError);
  EXPECT_EQ(ReadFile(dir.Path("p.bas")), kSource);
  EXPECT_TRUE(testing::RunFilesIn(dir.Path()).empty());
}

TEST_F(ReplaceOriginalTest, FullDiskKeepsSourceAndOldBackup) {
  WriteFile(dir.Path("p.bas"), kSource);
  WriteFile(dir.Path("p.BAK"), "old backup");
  // The return type is written out because -1 alone would make the lambda return int, and it would
  // then not fit the function pointer for writev.
  SystemCalls.writev = [](int, const iovec*, int) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  JobResult result = OrganizeInPlace(dir.Path("p.bas"), {});
  EXPECT_EQ(result.status, JobStatus::kFailed);
  // ENOSPC from the write has to come out as the disk-full error, with the source and the old
  // backup as they were.
  EXPECT_EQ(result.error->Number(), kDiskFull);
  // The scan had counted before the writing failed; the command line
  // reports the counts as the full-screen job has shown them.
  EXPECT_EQ(result.summary, SummaryText(5, 2));
  EXPECT_EQ(ReadFile(dir.Path("p.bas")), kSource);
  EXPECT_EQ(ReadFile(dir.Path("p.BAK")), "old backup");
  EXPECT_TRUE(testing::RunFilesIn(dir.Path()).empty());
}

// The same on a real, small file system: as root, a 64 KiB tmpfs.
TEST_F(ReplaceOriginalTest, FullTmpfsKeepsSourceAndOldBackup) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "mounting a small tmpfs needs root; the fault seam test covers it";
  std::string mountPoint = dir.Path("small");
  ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
  // Even root may be refused a mount, for example in a container, so this skips the test instead
  // of failing it.
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  // Declared only after the mount has succeeded. As a local it is destroyed when the test body
  // ends, also after a failed ASSERT, and so before the fixture's directory, which must no longer
  // contain a mount.
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount(at.c_str()); }
  } unmount{mountPoint};
  std::string source;
  // The source grows to just over 40 KiB, so it fits into the 64 KiB with its small backup, but a
  // second text of that size does not. The names count down from P100000 to leave the job
  // something to sort.
  for (int i = 0; source.size() < 40 * 1024; ++i) {
    source += "SUB P" + std::to_string(100000 - i) +
              "\r\n  PRINT \"....................\"\r\nEND SUB\r\n";
  }
  WriteFile(mountPoint + "/p.bas", source);
  WriteFile(mountPoint + "/p.BAK", "old backup");
  JobResult result = OrganizeInPlace(mountPoint + "/p.bas", {});
  EXPECT_EQ(result.status, JobStatus::kFailed);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->Number(), kDiskFull);
  EXPECT_EQ(ReadFile(mountPoint + "/p.bas"), source);
  EXPECT_EQ(ReadFile(mountPoint + "/p.BAK"), "old backup");
  EXPECT_TRUE(testing::RunFilesIn(mountPoint).empty());
}

// A directory that cannot be written: as root the job runs in a child that
// has become the unprivileged user 65534 first.
TEST_F(ReplaceOriginalTest, ReadOnlyDirectoryIs75AndChangesNothing) {
  ASSERT_EQ(::mkdir(dir.Path("ro").c_str(), 0755), 0);
  WriteFile(dir.Path("ro/p.bas"), kSource);
  ASSERT_EQ(::chmod(dir.Path("ro").c_str(), 0555), 0);
  // The user is changed in a child because a process that has given up root cannot take it back
  // for the later tests. The child leaves through _exit, so it runs neither the fixture's
  // destructors nor the rest of the tests, and its result travels in the exit code.
  pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: after setuid the process no longer has the right to change it. Code 10
    // means that the change of user failed.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    // Code 11 tells the parent that the mode 0555 does not stop this user, so the test would prove
    // nothing and is skipped.
    if (::access(dir.Path("ro").c_str(), W_OK) == 0) ::_exit(11);
    JobResult result = OrganizeInPlace(dir.Path("ro/p.bas"), {});
    bool asExpected = result.status == JobStatus::kFailed && result.error &&
                      result.error->Number() == kPathFileAccessError;
    ::_exit(asExpected ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code, so this must hold before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 11) GTEST_SKIP() << "this user may write any directory";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(dir.Path("ro/p.bas")), kSource);
  // The parent looks at the directory itself, so a stray file is found even if the child reported
  // the expected error.
  EXPECT_TRUE(testing::RunFilesIn(dir.Path("ro")).empty());
}

}  // namespace
}  // namespace bastidy
