// --diff is a patch: the real patch and git apply programs, given what it
// prints, make the files exactly what organizing them in place makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/organizer_test_support.h"

namespace bastidy {
namespace {

using testing::ReadFile;
using testing::RunBastidy;
using testing::ScratchDir;
using testing::WriteFile;
using Files = std::map<std::string, std::string>;

// Runs the files of each case through the program twice, in separate scratch directories. The
// first run takes --diff and its standard output is kept as the patch. The second organizes the
// files in place, and what they hold afterwards is the expected result. The original files are
// then written afresh for the patch program and again for git apply, and both must arrive at that
// result.
struct PatchCase {
  const char* name;
  Files files;
  std::vector<std::string> names;  // what the command names
};

void WriteAll(const ScratchDir& dir, const Files& files) {
  for (const auto& [path, text] : files) {
    // Cases hold paths such as src/sub/c.bi, whose directories have to exist before the file can
    // be written.
    std::filesystem::create_directories(std::filesystem::path(dir.Path(path)).parent_path());
    WriteFile(dir.Path(path), text);
  }
}

// Reads only the paths that `files` names, so d.patch, or anything else a command leaves in the
// directory, never enters a comparison.
Files ReadAll(const ScratchDir& dir, const Files& files) {
  Files now;
  for (const auto& [path, text] : files) now[path] = ReadFile(dir.Path(path));
  return now;
}

// The files after `command` run in a directory of their own, where `patch`
// is written first when given.
Files AfterShellCommand(const Files& files, const std::string& patch, const std::string& command) {
  ScratchDir dir;
  WriteAll(dir, files);
  WriteFile(dir.Path("d.patch"), patch);
  // The cd happens in the child shell, so the test's own working directory stays put. The && chain
  // makes the line return nonzero when an earlier step fails, which the check below then reports.
  const std::string line = "cd '" + dir.Path() + "' && " + command + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(line.c_str()), 0) << command << "\n" << patch;
  return ReadAll(dir, files);
}

class DiffPatchTest : public ::testing::TestWithParam<PatchCase> {};

TEST_P(DiffPatchTest, PatchAndGitApplyGiveTheInPlaceResult) {
  const PatchCase& c = GetParam();
  std::string patch;
  {
    // The names in a case are relative, as in a.bas or ./src, so the run depends on this directory
    // being the current one.
    ScratchDir dir(ScratchDir::kEnter);
    WriteAll(dir, c.files);
    std::vector<std::string> command{"--diff"};
    command.insert(command.end(), c.names.begin(), c.names.end());
    auto run = RunBastidy(command);
    // Status 1 goes with a patch that has changes in it, and every case has at least one file to
    // change.
    EXPECT_EQ(run.status, 1) << run.err;
    // Standard error has the counts of a tree, and nothing else.
    EXPECT_EQ(run.err.find("error"), std::string::npos) << run.err;
    patch = run.out;
    // Nothing is changed by it.
    EXPECT_EQ(ReadAll(dir, c.files), c.files);
  }
  Files inPlace;
  {
    ScratchDir dir(ScratchDir::kEnter);
    WriteAll(dir, c.files);
    std::vector<std::string> command{"--no-backup", "-q"};
    command.insert(command.end(), c.names.begin(), c.names.end());
    EXPECT_EQ(RunBastidy(command).status, 0);
    inPlace = ReadAll(dir, c.files);
  }
  // Without this, a case whose files were already in order would pass with an empty patch and
  // prove nothing.
  EXPECT_NE(inPlace, c.files);
  // -p1 drops the first component of each path in the patch, which git apply also does unless told
  // otherwise, so one patch has to suit both.
  EXPECT_EQ(AfterShellCommand(c.files, patch, "patch -p1 < d.patch"), inPlace);
  EXPECT_EQ(AfterShellCommand(c.files, patch, "git apply --check d.patch && git apply d.patch"),
            inPlace);
}

const std::string kDosMessy = "PRINT 1\r\nSUB B\r\nEND SUB\r\n\r\nSUB A\r\nEND SUB\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, DiffPatchTest,
    ::testing::Values(
        PatchCase{"CrLf", {{"a.bas", kDosMessy}}, {"a.bas"}},
        PatchCase{"Lf", {{"a.bas", "SUB B\nEND SUB\nSUB A\nEND SUB\n"}}, {"a.bas"}},
        PatchCase{"ByteOrderMark",
                  {{"a.bas",
                    "\xEF\xBB\xBF"
                    "SUB B\r\nEND SUB\r\nSUB A\r\nEND SUB\r\n"}},
                  {"a.bas"}},
        PatchCase{"NoLastLineEnd", {{"a.bas", "SUB B\r\nEND SUB\r\nSUB A\r\nEND SUB"}}, {"a.bas"}},
        PatchCase{
            "NoLastLineEndUnix", {{"a.bas", "CLS\nSUB B\nEND SUB\nSUB A\nEND SUB"}}, {"a.bas"}},
        PatchCase{"LoneCrLines", {{"a.bas", "CLS\rSUB B\rEND SUB\rSUB A\rEND SUB\r"}}, {"a.bas"}},
        PatchCase{"EndMarkAndWhatFollows",
                  {{"a.bas", "SUB B\r\nEND SUB\r\nSUB A\r\nEND SUB\r\n\x1A junk\r\n"}},
                  {"a.bas"}},
        PatchCase{"NameWithoutExtension", {{"prog.bas", kDosMessy}}, {"prog"}},
        PatchCase{"Tree",
                  {{"src/b.bas", kDosMessy},
                   {"src/sub/c.bi", "SUB Z\nEND SUB\nSUB Y\nEND SUB"},
                   {"src/tidy.bas", "PRINT 1\r\n\r\nSUB A\r\nEND SUB\r\n"},
                   {"src/none.inc", "PRINT 2\r\n"}},
                  {"src"}},
        PatchCase{"TreeNamedWithDot", {{"src/b.bas", kDosMessy}}, {"./src"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bastidy
