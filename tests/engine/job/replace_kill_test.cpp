// A run killed at each step of the replacement: the source's name always
// holds a whole text, the old backup stays until the original replaces it,
// and the next run works and cleans up after the killed one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/job/organize.h"
#include "engine/job/work_file.h"
#include "tests/support/organizer_test_support.h"
#include "text/system_calls.h"

namespace bastidy {
namespace {

using testing::ReadFile;
using testing::RunFilesIn;
using testing::ScratchDir;
using testing::WriteFile;

const std::string& kSource = testing::kTwoProcedures;
const std::string& kOrganized = testing::kTwoProceduresOrganized;
const std::string kOldBackup = "old backup";

enum class Call { kWritev, kFsync, kLink, kRename };

// Where the child dies: at the `nth` call of `call`, before or after it.
Call gCall = Call::kWritev;
int gNth = 1;
bool gAfter = false;
int gSeen = 0;

bool DiesHere(Call call) {
  return call == gCall && ++gSeen == gNth;
}

template <typename Result>
Result Die(Result result) {
  ::raise(SIGKILL);
  return result;
}

ssize_t KillingWritev(int fd, const iovec* pieces, int count) {
  if (!DiesHere(Call::kWritev)) return ::writev(fd, pieces, count);
  return gAfter ? Die(::writev(fd, pieces, count)) : Die<ssize_t>(-1);
}
int KillingFsync(int fd) {
  if (!DiesHere(Call::kFsync)) return ::fsync(fd);
  return gAfter ? Die(::fsync(fd)) : Die(-1);
}
int KillingLink(const char* existing, const char* newName) {
  if (!DiesHere(Call::kLink)) return ::link(existing, newName);
  return gAfter ? Die(::link(existing, newName)) : Die(-1);
}
int KillingRename(const char* from, const char* to) {
  if (!DiesHere(Call::kRename)) return ::rename(from, to);
  return gAfter ? Die(::rename(from, to)) : Die(-1);
}

TEST(ReplaceKillTest, AKillAtEachStepLosesNoTextAndTheNextRunCleansUp) {
  struct Case {
    std::string step;
    Call call;
    int nth;
    bool after;
    std::string sourceAfter;
    std::string backupAfter;
    bool originalLeftInRunFile;  // the only name of the original text
  };
  const std::vector<Case> cases = {
      {"while writing", Call::kWritev, 1, false, kSource, kOldBackup, false},
      {"before the sync", Call::kFsync, 1, false, kSource, kOldBackup, false},
      {"before the second name", Call::kLink, 1, false, kSource, kOldBackup, false},
      {"after the second name", Call::kLink, 1, true, kSource, kOldBackup, false},
      {"before the new text takes the name", Call::kRename, 1, false, kSource, kOldBackup, false},
      {"after the new text took the name", Call::kRename, 1, true, kOrganized, kOldBackup, true},
      {"before the backup", Call::kRename, 2, false, kOrganized, kOldBackup, true},
      {"after the backup", Call::kRename, 2, true, kOrganized, kSource, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    ScratchDir dir;
    const std::string source = dir.Path("p.bas");
    WriteFile(source, kSource);
    WriteFile(dir.Path("p.BAK"), kOldBackup);
    pid_t child = ::fork();
    if (child == 0) {
      gCall = c.call;
      gNth = c.nth;
      gAfter = c.after;
      SystemCalls = {::read, KillingWritev, KillingFsync, ::fchown, KillingLink, KillingRename};
      OrganizeInPlace(source, {});
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not killed";

    EXPECT_EQ(ReadFile(source), c.sourceAfter);
    EXPECT_EQ(ReadFile(dir.Path("p.BAK")), c.backupAfter);
    std::string originalIn;
    for (const std::string& name : RunFilesIn(dir.Path())) {
      if (name.ends_with(".BAK") && ReadFile(dir.Path(name)) == kSource) originalIn = name;
    }
    EXPECT_EQ(!originalIn.empty() && c.sourceAfter != kSource && c.backupAfter != kSource,
              c.originalLeftInRunFile);

    // The next run: the work file of the killed one is gone, and so is a
    // second name of a text that still has its own.
    ResetLeftoverCleanup();
    JobResult next = OrganizeInPlace(source, {});
    EXPECT_EQ(next.status, JobStatus::kOrganized) << next.message;
    EXPECT_EQ(ReadFile(source), testing::OrganizedTextOf(c.sourceAfter));
    std::vector<std::string> left = RunFilesIn(dir.Path());
    if (c.originalLeftInRunFile) {
      EXPECT_EQ(left, std::vector<std::string>{originalIn});
    } else {
      EXPECT_TRUE(left.empty()) << left[0];
    }
  }
  ResetLeftoverCleanup();
  IgnoreErrors = false;
}

}  // namespace
}  // namespace bastidy
