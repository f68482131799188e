// The command line on trees of files, as a table of sessions: the files
// before, the command (run in their directory), what it prints and the
// files after.
#ifndef _WIN32
#include <git2.h>
#endif
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/command_line.h"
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
const std::string kUnixTidy = "\nSUB A\nEND SUB\n\nSUB B\nEND SUB\n";
const std::string kCommented =
    Text({"PRINT 1", "' about B", "SUB B", "END SUB", "' about A", "SUB A", "END SUB"});
const std::string kSummary = ": 5 lines and 2 Subs/Functions Found.\n";
const std::string kDoneNoBackup = ": Done! Original replaced, no backup kept.\n";

// In Files, a text "-> TARGET" stands for a symbolic link to TARGET.
constexpr std::string_view kLinkTo = "-> ";

struct Session {
  const char* name;
  Files before = {};
  std::vector<std::string> command = {};
  std::string out = "";
  std::string err = "";
  int status = 0;
  Files after = {};  // every file afterwards, .git left out
  bool gitWorkTree = false;
  std::string input = "";
  const char* locale = "C.UTF-8";  // LC_ALL of the run, on POSIX
};

// A failing session is named by its name, not by its bytes.
void PrintTo(const Session& session, std::ostream* out) {
  *out << session.name;
}

// The tests' names are UTF-8, as the program's are; on Windows the file
// system's calls are told so.
std::filesystem::path FsPath(const std::string& name) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  return name;
#endif
}

std::string NameOf(const std::filesystem::path& path) {
#ifdef _WIN32
  std::u8string name = path.generic_u8string();
  return std::string(name.begin(), name.end());
#else
  return path.string();
#endif
}

// LC_ALL for the program's runs while it lives; the test's own comes back.
class RunLocale {
 public:
  explicit RunLocale(const char* locale) {
#ifndef _WIN32
    if (const char* saved = std::getenv("LC_ALL")) saved_ = saved;
    ::setenv("LC_ALL", locale, 1);
#else
    (void)locale;  // the Windows build always writes UTF-8
#endif
  }
  ~RunLocale() {
#ifndef _WIN32
    if (saved_) {
      ::setenv("LC_ALL", saved_->c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
#endif
  }
  RunLocale(const RunLocale&) = delete;
  RunLocale& operator=(const RunLocale&) = delete;

 private:
  std::optional<std::string> saved_;
};

Files FilesIn(const std::string& root) {
  Files files;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(FsPath(root));
       it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = NameOf(it->path().lexically_relative(FsPath(root)));
    if (it->is_symlink()) {
      files[path] = std::string(kLinkTo) + NameOf(fs::read_symlink(it->path()));
    } else if (it->is_directory() && it->path().filename() == ".git") {
      it.disable_recursion_pending();
    } else if (it->is_regular_file()) {
      files[path] = ReadFile(it->path());
    }
  }
  return files;
}

class GoldenSessionTest : public ::testing::TestWithParam<Session> {};

TEST_P(GoldenSessionTest, PrintsAndLeavesTheFilesExpected) {
  const Session& s = GetParam();
  ScratchDir dir(ScratchDir::kEnter);
#ifndef _WIN32  // the Windows build reads no ignore rules, and has no such sessions
  if (s.gitWorkTree) {
    git_libgit2_init();
    git_repository* repository = nullptr;
    ASSERT_EQ(git_repository_init(&repository, dir.Path().c_str(), 0), 0);
    git_repository_free(repository);
  }
#endif
  for (const auto& [path, text] : s.before) {
    std::filesystem::create_directories(FsPath(dir.Path(path)).parent_path());
    if (text.starts_with(kLinkTo)) {
      std::filesystem::create_symlink(FsPath(text.substr(kLinkTo.size())), FsPath(dir.Path(path)));
    } else {
      WriteFile(FsPath(dir.Path(path)), text);
    }
  }
  RunLocale locale(s.locale);
  auto run = RunBastidy(s.command, s.input);
  EXPECT_EQ(run.out, s.out);
  // Where in the program an error was raised is no part of the session.
  EXPECT_EQ(std::regex_replace(run.err, std::regex("pgm-ctr: [0-9]+"), "pgm-ctr: N"), s.err);
  EXPECT_EQ(run.status, s.status);
  EXPECT_EQ(FilesIn(dir.Path()), s.after);
}

#ifndef _WIN32  // sessions of trees, git and links, which the Windows build leaves to Linux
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
                "\x1b[1m--- a.bas\x1b[m\n\x1b[1m+++ a.bas (organized)\x1b[m\n"
                "\x1b[36m@@ -1,4 +1,6 @@\x1b[m\n\x1b[31m-SUB B\x1b[m\n\x1b[31m-END SUB\x1b[m\n"
                "\x1b[32m+\x1b[m\n SUB A\n END SUB\n\x1b[32m+\x1b[m\n\x1b[32m+SUB B\x1b[m\n"
                "\x1b[32m+END SUB\x1b[m\n",
                "",
                1,
                {{"a.bas", "SUB B\r\nEND SUB\r\nSUB A\r\nEND SUB\r\n"}}},
        Session{"ColorAutoIsPlainWhenNotATerminal",
                {{"a.bas", "SUB B\nEND SUB\nSUB A\nEND SUB\n"}},
                {"--diff", "a.bas"},
                "--- a.bas\n+++ a.bas (organized)\n@@ -1,4 +1,6 @@\n-SUB B\n-END SUB\n+\n SUB A\n"
                " END SUB\n+\n+SUB B\n+END SUB\n",
                "",
                1,
                {{"a.bas", "SUB B\nEND SUB\nSUB A\nEND SUB\n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A walk never leaves the tree through a link; a file named on the command
// line is the user's choice and is followed wherever it leads.
const Files kLinkedOut = {{"src/a.bas", kMessy},
                          {"outside/victim", kMessy},
                          {"outside/hop.bas", "-> victim"},
                          {"src/evil.bas", "-> ../outside/victim"},
                          {"src/sub/chain.bas", "-> ../../outside/hop.bas"},
                          {"src/gone.bas", "-> missing.bas"},
                          {"src/loop.bas", "-> loop.bas"}};

Files With(Files files, const Files& changes) {
  for (const auto& [path, text] : changes) files[path] = text;
  return files;
}

INSTANTIATE_TEST_SUITE_P(
    LinkSessions, GoldenSessionTest,
    ::testing::Values(
        Session{"LinksOutOfTheTreeAreLeftOut",
                kLinkedOut,
                {"--no-backup", "src"},
                "src/a.bas" + kSummary + "src/a.bas" + kDoneNoBackup,
                "",
                0,
                With(kLinkedOut, {{"src/a.bas", kTidy}})},
        Session{"VerboseNamesTheLinksLeftOutInPathOrder",
                kLinkedOut,
                {"-v", "--check", "src"},
                "src/a.bas: not organized\n"
                "src/evil.bas: left out, a symbolic link to a file outside src\n"
                "src/gone.bas: left out, a symbolic link that leads nowhere\n"
                "src/loop.bas: left out, a symbolic link that leads nowhere\n"
                "src/sub/chain.bas: left out, a symbolic link to a file outside src\n",
                "",
                1,
                kLinkedOut},
        Session{"QuietWinsOverVerbose",
                kLinkedOut,
                {"-v", "-q", "--check", "src"},
                "",
                "",
                1,
                kLinkedOut},
        Session{"ANamedLinkIsFollowedOutOfItsDirectory",
                kLinkedOut,
                {"--no-backup", "src/evil.bas", "src/sub/chain.bas"},
                "src/evil.bas" + kSummary + "src/evil.bas" + kDoneNoBackup +
                    "src/sub/chain.bas: the same file as src/evil.bas, organized once\n",
                "",
                0,
                With(kLinkedOut, {{"outside/victim", kTidy}})},
        Session{"ALinkWithinTheTreeIsOrganizedAtItsTargetOnce",
                {{"src/a.bas", kMessy},
                 {"src/chain.bas", "-> sub/in.bas"},
                 {"src/sub/in.bas", "-> ../a.bas"},
                 {"src/data.txt", kMessy},
                 {"src/t.bas", "-> data.txt"},
                 {"outside/back", "-> ../src/data.txt"},
                 {"src/back.bas", "-> ../outside/back"}},
                {"-v", "--no-backup", "src"},
                "src/a.bas" + kSummary + "src/a.bas" + kDoneNoBackup + "src/back.bas" + kSummary +
                    "src/back.bas" + kDoneNoBackup +
                    "src/chain.bas: the same file as src/a.bas, organized once\n"
                    "src/sub/in.bas: the same file as src/a.bas, organized once\n"
                    "src/t.bas: the same file as src/back.bas, organized once\n",
                "",
                0,
                {{"src/a.bas", kTidy},
                 {"src/chain.bas", "-> sub/in.bas"},
                 {"src/sub/in.bas", "-> ../a.bas"},
                 {"src/data.txt", kTidy},
                 {"src/t.bas", "-> data.txt"},
                 {"outside/back", "-> ../src/data.txt"},
                 {"src/back.bas", "-> ../outside/back"}}}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// Names from a tree are as untrusted as the files' contents: every message
// writes a name's control bytes escaped, so that none reaches the terminal
// as a command. The names that Windows file systems can hold are sessions
// there too; the rest of the bytes only Linux names can hold.
const std::string kDel = "d\x7f";  // and shown: "d\\x7f"
const std::string kBroken = "SUB Broken\r\nPRINT 1\r\n";
// Organized, it gains one empty line: a diff that every diff engine writes
// alike.
const std::string kOneProcedure = "PRINT 1\nSUB A\nEND SUB\n";
// What joins the configuration file's name to its directory's.
#ifdef _WIN32
const std::string kConfigIn = "\\";
#else
const std::string kConfigIn = "/";
#endif

INSTANTIATE_TEST_SUITE_P(
    NameSessions, GoldenSessionTest,
    ::testing::Values(
        Session{.name = "StandardInputsNameInCheck",
                .command = {"--check", "--stdin-filename", "x\x1b]0;pwned\x07\x1b[2Jy.bas", "-"},
                .out = "x\\x1b]0;pwned\\x07\\x1b[2Jy.bas: not organized\n",
                .status = 1,
                .input = kMessy},
        Session{.name = "UnknownOptionNamed",
                .command = {"--check", "-\x1b[2J.bas"},
                .err = "bastidy: unknown option -\\x1b[2J.bas\n\n" + UsageText(),
                .status = 2},
        Session{.name = "CheckOfATree",
                .before = {{kDel + ".bas", kMessy}, {"csi\xc2\x9b.bas", kMessy}},
                .command = {"--check", "."},
                .out = "csi\\xc2\\x9b.bas: not organized\nd\\x7f.bas: not organized\n",
                .status = 1,
                .after = {{kDel + ".bas", kMessy}, {"csi\xc2\x9b.bas", kMessy}}},
        Session{.name = "InPlaceWithItsBackupsName",
                .before = {{kDel + ".bas", kMessy}},
                .command = {kDel + ".bas"},
                .out = "d\\x7f.bas" + kSummary + "d\\x7f.bas: Done! Original Saved as d\\x7f.BAK\n",
                .after = {{kDel + ".bas", kTidy}, {kDel + ".BAK", kMessy}}},
        Session{.name = "DiffHeaders",
                .before = {{kDel + ".bas", kOneProcedure}},
                .command = {"--diff", kDel + ".bas"},
                .out = "--- d\\x7f.bas\n+++ d\\x7f.bas (organized)\n@@ -1,3 +1,4 @@\n PRINT 1\n+\n"
                       " SUB A\n END SUB\n",
                .status = 1,
                .after = {{kDel + ".bas", kOneProcedure}}},
        Session{.name = "FailedAndMissingFiles",
                .before = {{kDel + ".bas", kBroken}},
                .command = {"--check", kDel + ".bas", "nf\x7f.bas"},
                .err = "Error 62 at pgm-ctr: N\nd\\x7f.bas: line 1: SUB without END SUB; nothing "
                       "was changed. Add the missing end line and run again.\n"
                       "Error 53 at pgm-ctr: N\nnf\\x7f.bas: cannot open: No such file or "
                       "directory; nothing was changed. Check the file name.\n",
                .status = 3,
                .after = {{kDel + ".bas", kBroken}}},
        Session{.name = "FileNamedTwice",
                .before = {{kDel + ".bas", kMessy}},
                .command = {"--no-backup", kDel + ".bas", "./" + kDel + ".bas"},
                .out = "d\\x7f.bas" + kSummary + "d\\x7f.bas" + kDoneNoBackup +
                       "./d\\x7f.bas: the same file as d\\x7f.bas, organized once\n",
                .after = {{kDel + ".bas", kTidy}}},
        Session{
            .name = "BackupNameTaken",
            .before = {{kDel + ".bas", kMessy}, {kDel + ".inc", kMessy}},
            .command = {kDel + ".bas", kDel + ".inc"},
            .out = "d\\x7f.bas" + kSummary + "d\\x7f.bas: Done! Original Saved as d\\x7f.BAK\n",
            .err = "Error 75 at pgm-ctr: N\nd\\x7f.inc: its backup d\\x7f.BAK would replace "
                   "that of d\\x7f.bas; nothing was changed. Rename one of them and run "
                   "again.\n",
            .status = 3,
            .after = {{kDel + ".bas", kTidy}, {kDel + ".BAK", kMessy}, {kDel + ".inc", kMessy}}},
        Session{.name = "ConfigurationFileInADirectoryOfSuchAName",
                .before = {{kDel + "/.bastidy.toml", "colour = 1\n"}, {kDel + "/a.bas", kMessy}},
                .command = {"--check", kDel},
                .err = "bastidy: d\\x7f" + kConfigIn +
                       ".bastidy.toml:1: unknown key \"colour\" (the keys are dividers, "
                       "keep-comments, backup and exclude)\n",
                .status = 2,
                .after = {{kDel + "/.bastidy.toml", "colour = 1\n"}, {kDel + "/a.bas", kMessy}}}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
const std::string kHostile = "x\x1b]0;pwned\x07\x1b[2Jy";
const std::string kHostileShown = "x\\x1b]0;pwned\\x07\\x1b[2Jy";

INSTANTIATE_TEST_SUITE_P(
    ControlByteNameSessions, GoldenSessionTest,
    ::testing::Values(
        Session{.name = "CheckOfATree",
                .before = {{kHostile + ".bas", kMessy},
                           {"a\nDone!.bas", kMessy},
                           {"tab\t\r.bas", kTidy}},
                .command = {"--check", "."},
                .out = "a\\x0aDone!.bas: not organized\n" + kHostileShown + ".bas: not organized\n",
                .status = 1,
                .after = {{kHostile + ".bas", kMessy},
                          {"a\nDone!.bas", kMessy},
                          {"tab\t\r.bas", kTidy}}},
        Session{.name = "InPlaceWithItsBackupsName",
                .before = {{kHostile + ".bas", kMessy}},
                .command = {kHostile + ".bas"},
                .out = kHostileShown + ".bas" + kSummary + kHostileShown +
                       ".bas: Done! Original Saved as " + kHostileShown + ".BAK\n",
                .after = {{kHostile + ".bas", kTidy}, {kHostile + ".BAK", kMessy}}},
        Session{.name = "DiffHeaders",
                .before = {{kHostile + ".bas", kUnixMessy}},
                .command = {"--diff", kHostile + ".bas"},
                .out = "--- " + kHostileShown + ".bas\n+++ " + kHostileShown +
                       ".bas (organized)\n@@ -1,4 +1,6 @@\n-SUB B\n-END SUB\n+\n SUB A\n"
                       " END SUB\n+\n+SUB B\n+END SUB\n",
                .status = 1,
                .after = {{kHostile + ".bas", kUnixMessy}}},
        Session{.name = "FailedAndMissingFiles",
                .before = {{kHostile + ".bas", kBroken}},
                .command = {"--check", kHostile + ".bas", "\x1b[2J.bas"},
                .err = "Error 62 at pgm-ctr: N\n" + kHostileShown +
                       ".bas: line 1: SUB without END SUB; nothing was changed. Add the missing "
                       "end line and run again.\nError 53 at pgm-ctr: N\n\\x1b[2J.bas: cannot "
                       "open: No such file or directory; nothing was changed. Check the file "
                       "name.\n",
                .status = 3,
                .after = {{kHostile + ".bas", kBroken}}},
        Session{.name = "LinkToTheFileAndLinksLeftOut",
                .before = {{"s\x07rc/" + kHostile + ".bas", kMessy},
                           {"s\x07rc/\x1b[2J.bas", "-> " + kHostile + ".bas"},
                           {"s\x07rc/\x1b]0;t\x07.bas", "-> ../v\x1b.bas"},
                           {"s\x07rc/\x9b.bas", "-> gone\x1b"},
                           {"v\x1b.bas", kMessy}},
                .command = {"-v", "--no-backup", "s\x07rc"},
                .out = "s\\x07rc/\\x1b[2J.bas" + kSummary + "s\\x07rc/\\x1b[2J.bas" +
                       kDoneNoBackup +
                       "s\\x07rc/\\x1b]0;t\\x07.bas: left out, a symbolic link to a file "
                       "outside s\\x07rc\n"
                       "s\\x07rc/" +
                       kHostileShown +
                       ".bas: the same file as s\\x07rc/\\x1b[2J.bas, "
                       "organized once\n"
                       "s\\x07rc/\\x9b.bas: left out, a symbolic link that leads nowhere\n",
                .after = {{"s\x07rc/" + kHostile + ".bas", kTidy},
                          {"s\x07rc/\x1b[2J.bas", "-> " + kHostile + ".bas"},
                          {"s\x07rc/\x1b]0;t\x07.bas", "-> ../v\x1b.bas"},
                          {"s\x07rc/\x9b.bas", "-> gone\x1b"},
                          {"v\x1b.bas", kMessy}}},
        // What passes and what is escaped depends on the character set the
        // locale names.
        Session{.name = "InAUtf8Locale",
                .before = {{"\xd1\x84\xc2\x9b\xff.bas", kMessy}},
                .command = {"--check", "."},
                .out = "\xd1\x84\\xc2\\x9b\\xff.bas: not organized\n",
                .status = 1,
                .after = {{"\xd1\x84\xc2\x9b\xff.bas", kMessy}},
                .locale = "de_DE.utf8"},
        Session{.name = "InAnEightBitLocale",
                .before = {{"\xd1\x84\xc2\x9b\xff.bas", kMessy}},
                .command = {"--check", "."},
                .out = "\xd1\\x84\xc2\\x9b\xff.bas: not organized\n",
                .status = 1,
                .after = {{"\xd1\x84\xc2\x9b\xff.bas", kMessy}},
                .locale = "C"}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace bastidy

#ifndef _WIN32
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
#endif
