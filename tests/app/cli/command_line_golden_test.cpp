// The command line on trees of files, as a table of sessions: the files
// before, the command (run in their directory), what it prints and the
// files after.
#include <git2.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/rules/line_rules.h"
#include "tests/support/organizer_test_support.h"

namespace bastidy {
namespace {

using testing::ProgramRun;
using testing::ReadFile;
using testing::RunBastidy;
using testing::ScratchDir;
using testing::Text;
using testing::WriteFile;
using Files = std::map<std::string, std::string>;

const std::string kMessy = Text({"PRINT 1", "SUB B", "END SUB", "", "SUB A", "END SUB"});
const std::string kTidy = Text({"PRINT 1", "", "SUB A", "END SUB", "", "SUB B", "END SUB"});
const std::string kTidyWithDividers =
    Text({"PRINT 1", "", std::string(DividerLine), "SUB A", "END SUB", "", std::string(DividerLine),
          "SUB B", "END SUB"});
const std::string kUnixMessy = "SUB B\nEND SUB\nSUB A\nEND SUB\n";
const std::string kUnixTidy = "SUB A\nEND SUB\n\nSUB B\nEND SUB\n";
const std::string kCommented =
    Text({"PRINT 1", "' about B", "SUB B", "END SUB", "' about A", "SUB A", "END SUB"});
const std::string kSummary = ": 5 lines and 2 Subs/Functions Found.\n";

struct Session {
  const char* name;
  Files before;
  std::vector<std::string> command;
  std::string out;
  std::string err;
  int status;
  Files after;  // every file afterwards, .git left out
  bool gitWorkTree = false;
  std::string input = "";
};

Files FilesIn(const std::string& root) {
  Files files;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_directory() && it->path().filename() == ".git") {
      it.disable_recursion_pending();
    } else if (it->is_regular_file()) {
      files[it->path().lexically_relative(root).string()] = ReadFile(it->path().string());
    }
  }
  return files;
}

class GoldenSessionTest : public ::testing::TestWithParam<Session> {};

TEST_P(GoldenSessionTest, PrintsAndLeavesTheFilesExpected) {
  const Session& s = GetParam();
  ScratchDir dir(ScratchDir::kEnter);
  if (s.gitWorkTree) {
    git_libgit2_init();
    git_repository* repository = nullptr;
    ASSERT_EQ(git_repository_init(&repository, dir.Path().c_str(), 0), 0);
    git_repository_free(repository);
  }
  for (const auto& [path, text] : s.before) {
    std::filesystem::create_directories(std::filesystem::path(dir.Path(path)).parent_path());
    WriteFile(dir.Path(path), text);
  }
  auto run = RunBastidy(s.command, s.input);
  EXPECT_EQ(run.out, s.out);
  EXPECT_EQ(run.err, s.err);
  EXPECT_EQ(run.status, s.status);
  EXPECT_EQ(FilesIn(dir.Path()), s.after);
}

const Files kTree = {{"src/b.bas", kMessy},         {"src/a.BI", kMessy},
                     {"src/sub/c.bm", kMessy},      {"src/lib.inc", kTidy},
                     {"src/.hidden/x.bas", kMessy}, {"src/x.BAK", kMessy},
                     {"src/notes.txt", kMessy},     {"src/temp.$$$", kMessy}};

INSTANTIATE_TEST_SUITE_P(
    Sessions, GoldenSessionTest,
    ::testing::Values(
        Session{"DirectoryIsWalkedInPathOrder",
                kTree,
                {"--check", "src"},
                "src/a.BI: not organized\nsrc/b.bas: not organized\nsrc/sub/c.bm: not organized\n",
                "",
                1,
                kTree},
        Session{"DirectoryIsOrganizedInPlace",
                {{"src/b.bas", kMessy}, {"src/sub/a.bas", kUnixMessy}},
                {"--no-backup", "src"},
                "src/b.bas" + kSummary + "src/b.bas: Done! Original replaced, no backup kept.\n" +
                    "src/sub/a.bas: 4 lines and 2 Subs/Functions Found.\n" +
                    "src/sub/a.bas: Done! Original replaced, no backup kept.\n",
                "",
                0,
                {{"src/b.bas", kTidy}, {"src/sub/a.bas", kUnixTidy}}},
        Session{"GitIgnoredFilesAreLeftOut",
                {{".gitignore", "build/\n*_gen.bas\n"},
                 {"a.bas", kMessy},
                 {"build/b.bas", kMessy},
                 {"src/c_gen.bas", kMessy}},
                {"--check", "."},
                "a.bas: not organized\n",
                "",
                1,
                {{".gitignore", "build/\n*_gen.bas\n"},
                 {"a.bas", kMessy},
                 {"build/b.bas", kMessy},
                 {"src/c_gen.bas", kMessy}},
                true},
        Session{"ANamedFileIsOrganizedEvenWhenGitIgnoresIt",
                {{".gitignore", "*.bas\n"}, {"a.bas", kMessy}},
                {"--check", "a.bas"},
                "a.bas: not organized\n",
                "",
                1,
                {{".gitignore", "*.bas\n"}, {"a.bas", kMessy}},
                true},
        Session{"ExcludeLeavesOutWalkedAndNamedFiles",
                {{"a.bas", kMessy}, {"vendor/v.bas", kMessy}, {"x_gen.bas", kMessy}},
                {"--check", "--exclude", "vendor", "--exclude=*_gen.bas", ".", "x_gen.bas"},
                "a.bas: not organized\n",
                "",
                1,
                {{"a.bas", kMessy}, {"vendor/v.bas", kMessy}, {"x_gen.bas", kMessy}}},
        Session{"ConfigurationFileSetsDividersBackupAndExclude",
                {{".bastidy.toml", "dividers = true\nbackup = false\nexclude = [\"vendor\"]\n"},
                 {"src/a.bas", kMessy},
                 {"vendor/v.bas", kMessy}},
                {"src", "vendor/v.bas"},
                "src/a.bas" + kSummary + "src/a.bas: Done! Original replaced, no backup kept.\n",
                "",
                0,
                {{".bastidy.toml", "dividers = true\nbackup = false\nexclude = [\"vendor\"]\n"},
                 {"src/a.bas", kTidyWithDividers},
                 {"vendor/v.bas", kMessy}}},
        Session{"CommandLineWinsOverTheConfigurationFile",
                {{".bastidy.toml", "dividers = true\nbackup = false\n"}, {"a.bas", kMessy}},
                {"--no-dividers", "--backup", "a.bas"},
                "a.bas" + kSummary + "a.bas: Done! Original Saved as a.BAK\n",
                "",
                0,
                {{".bastidy.toml", "dividers = true\nbackup = false\n"},
                 {"a.bas", kTidy},
                 {"a.BAK", kMessy}}},
        Session{"ConfigurationFileKeepsComments",
                {{".bastidy.toml", "keep-comments = true\n"}, {"k.bas", kCommented}},
                {"--stdout", "k.bas"},
                Text({"PRINT 1", "", "' about A", "SUB A", "END SUB", "", "' about B", "SUB B",
                      "END SUB"}),
                "",
                0,
                {{".bastidy.toml", "keep-comments = true\n"}, {"k.bas", kCommented}}},
        Session{"NoKeepCommentsWinsOverTheConfigurationFile",
                {{".bastidy.toml", "keep-comments = true\n"}, {"k.bas", kCommented}},
                {"--stdout", "--no-keep-comments", "k.bas"},
                Text({"PRINT 1", "' about B", "' about A", "", "SUB A", "END SUB", "", "SUB B",
                      "END SUB"}),
                "",
                0,
                {{".bastidy.toml", "keep-comments = true\n"}, {"k.bas", kCommented}}},
        Session{"NearestConfigurationFileApplies",
                {{".bastidy.toml", "dividers = true\n"},
                 {"plain/.bastidy.toml", "dividers = false\n"},
                 {"a.bas", kMessy},
                 {"plain/b.bas", kMessy}},
                {"--no-backup", "-q", "."},
                "",
                "",
                0,
                {{".bastidy.toml", "dividers = true\n"},
                 {"plain/.bastidy.toml", "dividers = false\n"},
                 {"a.bas", kTidyWithDividers},
                 {"plain/b.bas", kTidy}}},
        Session{
            "BadConfigurationFileStopsTheRunBeforeAnyFile",
            {{".bastidy.toml", "dividers = yes\n"}, {"a.bas", kMessy}},
            {"a.bas"},
            "",
            "bastidy: .bastidy.toml:1: Error while parsing value: could not determine value type\n",
            2,
            {{".bastidy.toml", "dividers = yes\n"}, {"a.bas", kMessy}}},
        Session{"UnknownKeyNamesFileAndLine",
                {{"sub/.bastidy.toml", "backup = true\ncolour = 1\n"}, {"sub/a.bas", kMessy}},
                {"--check", "sub"},
                "",
                "bastidy: sub/.bastidy.toml:2: unknown key \"colour\" (the keys are dividers, "
                "keep-comments, backup and exclude)\n",
                2,
                {{"sub/.bastidy.toml", "backup = true\ncolour = 1\n"}, {"sub/a.bas", kMessy}}},
        Session{"FullScreenProgramReadsTheStartDirectorysConfiguration",
                {{".bastidy.toml", "backup = 0\n"}},
                {},
                "",
                "bastidy: .bastidy.toml:1: backup must be true or false\n",
                2,
                {{".bastidy.toml", "backup = 0\n"}}},
        Session{"StdinFilenameFindsTheConfigurationAndNamesTheText",
                {{"sub/.bastidy.toml", "dividers = true\n"}},
                {"--check", "--stdin-filename", "sub/x.bas", "-"},
                "sub/x.bas: not organized\n",
                "",
                1,
                {{"sub/.bastidy.toml", "dividers = true\n"}},
                false,
                kTidy},
        Session{"EditorFormatOnSave",
                {{"sub/.bastidy.toml", "dividers = true\n"}},
                {"--stdout", "--stdin-filename", "sub/x.bas", "-"},
                kTidyWithDividers,
                "",
                0,
                {{"sub/.bastidy.toml", "dividers = true\n"}},
                false,
                kMessy},
        Session{"QuietPrintsNothingButErrors",
                {{"a.bas", kMessy}, {"b.bas", kTidy}},
                {"--quiet", "--check", "a.bas", "b.bas"},
                "",
                "",
                1,
                {{"a.bas", kMessy}, {"b.bas", kTidy}}},
        Session{"ColorAlwaysColorsTheDiff",
                {{"a.bas", "SUB B\r\nEND SUB\r\nSUB A\r\nEND SUB\r\n"}},
                {"--diff", "--color=always", "a.bas"},
                "\x1b[1m--- a/a.bas\x1b[m\n\x1b[1m+++ b/a.bas\x1b[m\n"
                "\x1b[36m@@ -1,4 +1,5 @@\x1b[m\n\x1b[31m-SUB B\r\x1b[m\n\x1b[31m-END SUB\r\x1b[m\n"
                " SUB A\r\n END SUB\r\n\x1b[32m+\r\x1b[m\n\x1b[32m+SUB B\r\x1b[m\n"
                "\x1b[32m+END SUB\r\x1b[m\n",
                "",
                1,
                {{"a.bas", "SUB B\r\nEND SUB\r\nSUB A\r\nEND SUB\r\n"}}},
        Session{"ColorAutoIsPlainWhenNotATerminal",
                {{"a.bas", "SUB B\nEND SUB\nSUB A\nEND SUB\n"}},
                {"--diff", "a.bas"},
                "--- a/a.bas\n+++ b/a.bas\n@@ -1,4 +1,5 @@\n-SUB B\n-END SUB\n SUB A\n"
                " END SUB\n+\n+SUB B\n+END SUB\n",
                "",
                1,
                {{"a.bas", "SUB B\nEND SUB\nSUB A\nEND SUB\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bastidy

namespace bastidy {
namespace {

// Many files, some organized, some not, some failing, in several
// directories: every -j gives the output, the exit status and the files of
// a run one file after another.
TEST(ParallelRunTest, OutputStatusAndFilesAreThoseOfARunOneByOne) {
  auto tree = [](const ScratchDir& dir) {
    for (int i = 0; i < 60; ++i) {
      std::string path = "d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".bas";
      std::filesystem::create_directories(std::filesystem::path(dir.Path(path)).parent_path());
      std::string text = i % 3 == 0 ? kTidy : kMessy;
      if (i % 7 == 0) text = "SUB Broken\r\nPRINT 1\r\n";  // no END SUB: error 62
      WriteFile(dir.Path(path), text);
    }
  };
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{"--check"}, {"--diff"}, {"--no-backup"}, {}}) {
    ProgramRun expected;
    Files expectedFiles;
    {
      ScratchDir dir(ScratchDir::kEnter);
      tree(dir);
      std::vector<std::string> command = mode;
      command.insert(command.end(), {"-j", "1", "."});
      expected = RunBastidy(command);
      expectedFiles = FilesIn(dir.Path());
    }
    EXPECT_EQ(expected.status, 3);
    EXPECT_NE(expected.err.find("Error 62"), std::string::npos);
    for (const char* jobs : {"3", "16"}) {
      ScratchDir dir(ScratchDir::kEnter);
      tree(dir);
      std::vector<std::string> command = mode;
      command.insert(command.end(), {"-j", jobs, "."});
      ProgramRun run = RunBastidy(command);
      EXPECT_EQ(run.out, expected.out) << jobs;
      EXPECT_EQ(run.err, expected.err) << jobs;
      EXPECT_EQ(run.status, expected.status) << jobs;
      EXPECT_EQ(FilesIn(dir.Path()), expectedFiles) << jobs;
    }
  }
}

// Files named twice (a directory and a file in it, a link) and files that
// meet in one backup name: -j gives what a run one by one gives.
TEST(ParallelRunTest, SameFilesAndSharedBackupNamesAsInARunOneByOne) {
  auto tree = [](const ScratchDir& dir) {
    WriteFile(dir.Path("P.bas"), kMessy);
    WriteFile(dir.Path("P.inc"), kMessy);  // backs up to P.BAK as well
    WriteFile(dir.Path("Q.bas"), "SUB Broken\r\n");
    WriteFile(dir.Path("Q.bi"), kMessy);  // Q.BAK is free: Q.bas fails
    WriteFile(dir.Path("R.bas"), kMessy);
    dir.Link("R.bas", "S.bas");
  };
  const std::vector<std::string> names = {".", "R.bas", "P.inc"};
  ProgramRun expected;
  Files expectedFiles;
  {
    ScratchDir dir(ScratchDir::kEnter);
    tree(dir);
    std::vector<std::string> command = {"-j", "1"};
    command.insert(command.end(), names.begin(), names.end());
    expected = RunBastidy(command);
    expectedFiles = FilesIn(dir.Path());
  }
  EXPECT_NE(expected.out.find("R.bas: the same file as R.bas, organized once"), std::string::npos)
      << expected.out;
  EXPECT_NE(expected.err.find("P.inc: its backup P.BAK would replace that of P.bas"),
            std::string::npos)
      << expected.err;
  EXPECT_EQ(expectedFiles.at("Q.bi"), kTidy);
  ScratchDir dir(ScratchDir::kEnter);
  tree(dir);
  std::vector<std::string> command = {"-j", "8"};
  command.insert(command.end(), names.begin(), names.end());
  ProgramRun run = RunBastidy(command);
  EXPECT_EQ(run.out, expected.out);
  EXPECT_EQ(run.err, expected.err);
  EXPECT_EQ(run.status, expected.status);
  EXPECT_EQ(FilesIn(dir.Path()), expectedFiles);
}

}  // namespace
}  // namespace bastidy
