// Runs that share a directory: each writes its own work file, none takes
// another's for a leftover, and the leftovers of killed runs are cleaned up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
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

using testing::Exists;
using testing::OrganizedTextOf;
using testing::ReadFile;
using testing::RunFilesIn;
using testing::ScratchDir;
using testing::WriteFile;

// A program of its own for each run, long enough that runs overlap.
std::string ProgramNumber(int number, int procedures = 4) {
  std::string text = "PRINT " + std::to_string(number) + "\r\n";
  for (int k = procedures; k > 0; --k) {
    text += "SUB P" + std::to_string(number) + "x" + std::to_string(k) + "\r\n";
    for (int line = 0; line < 50; ++line) text += "  PRINT " + std::to_string(line) + "\r\n";
    text += "END SUB\r\n";
  }
  return text;
}

class ConcurrentRunsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLeftoverCleanup(); }
  void TearDown() override {
    ResetSystemCalls();
    ResetLeftoverCleanup();
    IgnoreErrors = false;
  }
  ScratchDir dir;
};

std::string gOtherSource;
JobResult gOtherResult;

// The other run, from start to end, while the first one is writing.
ssize_t RunOtherWhileWriting(int fd, const iovec* pieces, int count) {
  SystemCalls.writev = ::writev;
  gOtherResult = OrganizeInPlace(gOtherSource, {});
  return ::writev(fd, pieces, count);
}

TEST_F(ConcurrentRunsTest, ARunThatStartsAndEndsDuringAnotherTouchesNeitherItsFileNorItsText) {
  const std::string first = ProgramNumber(1);
  const std::string second = ProgramNumber(2);
  WriteFile(dir.Path("a.bas"), first);
  WriteFile(dir.Path("b.bas"), second);
  gOtherSource = dir.Path("b.bas");
  SystemCalls.writev = RunOtherWhileWriting;
  JobResult result = OrganizeInPlace(dir.Path("a.bas"), {});
  EXPECT_EQ(result.status, JobStatus::kOrganized) << result.message;
  EXPECT_EQ(gOtherResult.status, JobStatus::kOrganized) << gOtherResult.message;
  EXPECT_EQ(ReadFile(dir.Path("a.bas")), OrganizedTextOf(first));
  EXPECT_EQ(ReadFile(dir.Path("b.bas")), OrganizedTextOf(second));
  EXPECT_EQ(ReadFile(dir.Path("a.BAK")), first);
  EXPECT_EQ(ReadFile(dir.Path("b.BAK")), second);
  EXPECT_TRUE(RunFilesIn(dir.Path()).empty());
}

TEST_F(ConcurrentRunsTest, ProcessesOrganizingFilesOfOneDirectoryAtOnceEachGetTheirOwnText) {
  constexpr int kRuns = 6;
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<pid_t> children;
    for (int run = 0; run < kRuns; ++run) {
      WriteFile(dir.Path("p" + std::to_string(run) + ".bas"), ProgramNumber(run, 40));
    }
    for (int run = 0; run < kRuns; ++run) {
      pid_t child = ::fork();
      if (child == 0) {
        JobResult result = OrganizeInPlace(dir.Path("p" + std::to_string(run) + ".bas"), {});
        ::_exit(result.status == JobStatus::kOrganized ? 0 : 1);
      }
      children.push_back(child);
    }
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    for (int run = 0; run < kRuns; ++run) {
      const std::string name = "p" + std::to_string(run);
      ASSERT_EQ(ReadFile(dir.Path(name + ".bas")), OrganizedTextOf(ProgramNumber(run, 40)))
          << name << ", round " << round;
      ASSERT_EQ(ReadFile(dir.Path(name + ".BAK")), ProgramNumber(run, 40));
    }
    EXPECT_TRUE(RunFilesIn(dir.Path()).empty());
  }
}

TEST_F(ConcurrentRunsTest, LeftoversOfEndedRunsGoAndThoseOfLiveRunsStay) {
  const std::string source = ProgramNumber(1);
  WriteFile(dir.Path("p.bas"), source);
  WriteFile(dir.Path("q.bas"), "keep\r\n");
  // An ended run killed before its new text took the source's name: its
  // work file and its second name of q.bas.
  WriteFile(dir.Path("temp-11-aaaaaa.$$$"), "half a text");
  ASSERT_EQ(::link(dir.Path("q.bas").c_str(), dir.Path("temp-11-aaaaaa.BAK").c_str()), 0);
  // An ended run killed after it: the original text has only that name.
  WriteFile(dir.Path("temp-12-bbbbbb.BAK"), "an original text");
  // A live run, holding its work file locked.
  WriteFile(dir.Path("temp-13-cccccc.$$$"), "being written");
  int held = ::open(dir.Path("temp-13-cccccc.$$$").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_EQ(OrganizeInPlace(dir.Path("p.bas"), {}).status, JobStatus::kOrganized);
  EXPECT_FALSE(Exists(dir.Path("temp-11-aaaaaa.$$$")));
  EXPECT_FALSE(Exists(dir.Path("temp-11-aaaaaa.BAK")));
  EXPECT_EQ(ReadFile(dir.Path("q.bas")), "keep\r\n");
  EXPECT_EQ(ReadFile(dir.Path("temp-12-bbbbbb.BAK")), "an original text");
  EXPECT_EQ(ReadFile(dir.Path("temp-13-cccccc.$$$")), "being written");

  // Once that run has ended, the next clean-up of the directory takes it.
  ::close(held);
  RemoveLeftoverWorkFiles(dir.Path());
  EXPECT_FALSE(Exists(dir.Path("temp-13-cccccc.$$$")));
  EXPECT_EQ(ReadFile(dir.Path("temp-12-bbbbbb.BAK")), "an original text");
}

}  // namespace
}  // namespace bastidy
