// libgit2 is loaded only when the diff or a tree walk needs it; where it
// cannot be loaded those runs fail with error 68 and the loader's reason,
// and every other run goes on without it.
#include "engine/diff/git_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "tests/support/organizer_test_support.h"
#include "text/errors.h"

namespace bastidy {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::Text;
using testing::WriteFile;

// Points the loader at a library name that cannot be found, runs the command line inside the test
// process, and checks the exit status, both output streams and the source's bytes. The library's
// file name outlives a single call, so the fixture sets it before each test and puts the default
// back afterwards. The parameterized cases cover runs that must fail; the other tests cover runs
// that succeed without the library and loading it once the name is right.
constexpr const char* kMissingLibrary = "libgit2-not-installed.so.0";

class WithoutGitLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { SetGitLibraryFile(kMissingLibrary); }
  void TearDown() override { SetGitLibraryFile(DefaultGitLibraryFile()); }
};

struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

CommandRun RunInProcess(const std::vector<std::string>& arguments) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  int status = RunCommandLine(arguments);
  // Text still buffered in std::cout has to come out before the capture ends, or it would be
  // missing from the captured output.
  std::cout.flush();
  return {status, ::testing::internal::GetCapturedStdout(),
          ::testing::internal::GetCapturedStderr()};
}

// The procedures stand in reverse order, so organizing has something to change and a diff would
// not be empty.
const std::string kMessy = Text({"SUB B", "END SUB", "SUB A", "END SUB"});

struct NeedsGitCase {
  const char* name;
  std::vector<std::string> command;
  std::string failure;  // the line after the error number
};

class RunsThatNeedGitTest : public WithoutGitLibraryTest,
                            public ::testing::WithParamInterface<NeedsGitCase> {};

TEST_P(RunsThatNeedGitTest, FailWithError68AndTheReason) {
  ScratchDir dir(ScratchDir::kEnter);
  std::filesystem::create_directory(dir.Path("src"));
  WriteFile(dir.Path("src/a.bas"), kMessy);
  CommandRun run = RunInProcess(GetParam().command);
  EXPECT_EQ(run.status, kExitFileFailed);
  EXPECT_EQ(run.out, "");
  const std::string reason = std::string("git's library ") + kMissingLibrary +
                             " cannot be loaded (" + kMissingLibrary +
                             ": cannot open shared object file";
  // Only the beginning is compared, since the loader's reason goes on after it. For Diff it is
  // "src/a.bas: error 68: cannot compare the texts: git's library libgit2-not-installed.so.0
  // cannot be loaded (libgit2-not-installed.so.0: cannot open shared object file".
  EXPECT_TRUE(run.err.starts_with(GetParam().failure + reason)) << run.err;
  EXPECT_EQ(ReadFile(dir.Path("src/a.bas")), kMessy);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunsThatNeedGitTest,
    ::testing::Values(NeedsGitCase{"Diff",
                                   {"--diff", "src/a.bas"},
                                   "src/a.bas: error 68: cannot compare the texts: "},
                      NeedsGitCase{"TreeWalk",
                                   {"--check", "src"},
                                   "src: error 68: cannot read git's ignore rules: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WithoutGitLibraryTest, NamedFilesAreOrganizedWithoutIt) {
  ScratchDir dir(ScratchDir::kEnter);
  WriteFile(dir.Path("a.bas"), kMessy);
  CommandRun check = RunInProcess({"--check", "a.bas"});
  EXPECT_EQ(check.status, kExitChangesFound);
  EXPECT_EQ(check.err, "");
  CommandRun inPlace = RunInProcess({"--quiet", "a.bas"});
  EXPECT_EQ(inPlace.status, kExitFine) << inPlace.err;
  EXPECT_EQ(ReadFile(dir.Path("a.bas")), Text({"SUB A", "END SUB", "", "SUB B", "END SUB"}));
  // Shows that the library really was out of reach, so the runs above did not succeed by loading
  // it.
  EXPECT_EQ(GitLibrary(), nullptr);
}

TEST_F(WithoutGitLibraryTest, LoadsOnceTheFileIsThere) {
  EXPECT_EQ(GitLibrary(), nullptr);
  EXPECT_NE(GitLibraryFailure().find(kMissingLibrary), std::string::npos);
  // Naming a file again must also clear the failure remembered from the first attempt.
  SetGitLibraryFile(DefaultGitLibraryFile());
  const GitFunctions* git = GitLibrary();
  ASSERT_NE(git, nullptr);
  EXPECT_EQ(GitLibraryFailure(), "");
  EXPECT_EQ(GitLibrary(), git);
  git_diff_options options;
  // A call through the loaded table shows that its entry works; libgit2 returns 0 for success.
  EXPECT_EQ(git->diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION), 0);
}

}  // namespace
}  // namespace bastidy
