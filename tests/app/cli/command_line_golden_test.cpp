// The command line on trees of files, as a table of sessions: the files
// before, the command (run in their directory), what it prints and the
// files after.
#ifndef _WIN32
#include <fcntl.h>
#include <git2.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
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

// Five lines that are not empty, with the SUBs out of order: B stands before A. The empty string
// in the list is an empty line. Sessions use this text as a file the program has work to do on,
// and later as the expected text of a backup.
const std::string kMessy = Text({"PRINT 1", "SUB B", "END SUB", "", "SUB A", "END SUB"});
// What kMessy becomes without dividers: PRINT 1 stays first, the SUBs follow in alphabetical
// order, and one empty line stands before each. As input it is a file to be left unchanged, except
// where a configuration asks for dividers, when the same text counts as not organized.
const std::string kTidy = Text({"PRINT 1", "", "SUB A", "END SUB", "", "SUB B", "END SUB"});
// With dividers, the divider line stands directly above each SUB and the empty line comes before
// the divider. The line itself comes from the program's own constant, so a change of its
// characters needs no change here.
const std::string kTidyWithDividers =
    Text({"PRINT 1", "", std::string(DividerLine), "SUB A", "END SUB", "", std::string(DividerLine),
          "SUB B", "END SUB"});
// Bare LF line ends and no main code. The expected text beside it shows two rules: the line ends
// stay LF, and with nothing above the first SUB no empty line is put at the top, so four lines
// become five.
const std::string kUnixMessy = "SUB B\nEND SUB\nSUB A\nEND SUB\n";
const std::string kUnixTidy = "SUB A\nEND SUB\n\nSUB B\nEND SUB\n";
// Comments directly above their SUBs. With keep-comments they move along with the procedure;
// without it they stay in the main code in their old order, so "' about B" and "' about A" both
// end up after PRINT 1 and before the first SUB.
const std::string kCommented =
    Text({"PRINT 1", "' about B", "SUB B", "END SUB", "' about A", "SUB A", "END SUB"});
// Starts at the colon so that a session can put the file's name in front. The count of 5 leaves
// empty lines out, so it fits both kMessy (6 lines, 1 empty) and kTidy (7 lines, 2 empty). Another
// text needs its own numbers, as d.bas has with 1 and 0.
const std::string kSummary = ": 5 lines and 2 Subs/Functions Found.\n";
// Like kSummary, to be joined to the file's name as the messages write it, with control bytes
// already escaped.
const std::string kDoneNoBackup = ": Done! Original replaced, no backup kept.\n";

// In Files, a text "-> TARGET" stands for a symbolic link to TARGET.
constexpr std::string_view kLinkTo = "-> ";

// Where the program's standard output goes.
enum class Output {
  kFile,        // a file, read afterwards
  kFullDevice,  // /dev/full: every write fails, error 61
  kClosedPipe,  // a pipe nobody reads (`| head` done), SIGPIPE ignored
};

// The defaults describe a run that has no files, prints nothing and ends with status 0, so a
// session states just what differs. Many tables fill the members by position: a new member belongs
// at the end, or the values after it land in the wrong members. Designated initializers, too, must
// follow the order of declaration.
struct Session {
  // Becomes the last part of the test's name, so it may hold just letters, digits and underscores
  // and must be unique within its table. CheckOfATree can stand in two tables because each table
  // has a prefix of its own.
  const char* name;
  // Keys are paths relative to the session's directory, with forward slashes on Windows too.
  // Parent directories are made as needed; a directory with no file in it cannot be expressed.
  Files before = {};
  // The arguments alone. The program's own path is supplied by the function that starts it.
  std::vector<std::string> command = {};
  // Compared byte for byte, so line ends, colour sequences and escaped names have to be exact.
  std::string out = "";
  // Also compared in full, except that the number after "pgm-ctr: " is written as N before the
  // comparison.
  std::string err = "";
  // In these tables 0 means done or nothing to do, 1 that --check or --diff found a file to
  // organize, 2 a usage or configuration error, and 3 that a file failed or was refused. 3 wins
  // over 1: --check on kMixed finds a.bas not organized, but b.bas fails, so the run ends with 3.
  int status = 0;
  // The whole tree and not just the changes: untouched files such as .bastidy.toml are repeated
  // here, and a backup that nobody expected makes the session fail.
  Files after = {};  // every file afterwards, .git left out
  // Makes the session's directory a git repository before its files are written. Sessions whose
  // outcome depends on .gitignore set it; on Windows it has no effect.
  bool gitWorkTree = false;
  // The program's standard input, for commands that name "-" as the file. A session with
  // Output::kClosedPipe cannot use it, since its runner gives the program an empty input.
  std::string input = "";
  Output output = Output::kFile;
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
  // A path made from plain chars would be read in the system's code page on Windows. Made from
  // char8_t, the same bytes are taken as UTF-8.
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  // POSIX names are plain bytes, so a name that is not valid UTF-8, such as one with the byte
  // 0xff, passes unchanged.
  return name;
#endif
}

// The way back from FsPath: a path as the tables write it, so that names read from the disk can be
// compared with the keys of Session::after.
std::string NameOf(const std::filesystem::path& path) {
#ifdef _WIN32
  // The generic form has forward slashes, so src\a.bas on the disk matches the key "src/a.bas".
  // The result holds char8_t, hence the copy into a plain string on the next line.
  std::u8string name = path.generic_u8string();
  return std::string(name.begin(), name.end());
#else
  return path.string();
#endif
}

// LC_ALL for the program's runs while it lives; the test's own comes back.
class RunLocale {
 public:
  // The program inherits the test's environment when it is started, so the object has to exist
  // before the run. Changing the variable affects the whole test process, which is why the old
  // value is kept for the destructor.
  explicit RunLocale(const char* locale) {
#ifndef _WIN32
    // Copied before setenv, because the pointer getenv returns may no longer be valid once the
    // variable changes.
    if (const char* saved = std::getenv("LC_ALL")) saved_ = saved;
    ::setenv("LC_ALL", locale, 1);
#else
    (void)locale;  // the Windows build always writes UTF-8
#endif
  }
  // A variable that was not set is removed again and not set to an empty text, so later tests see
  // the environment they would have had. As a destructor it runs on each way out of the test body.
  ~RunLocale() {
#ifndef _WIN32
    if (saved_) {
      ::setenv("LC_ALL", saved_->c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
#endif
  }
  // A copy would restore the variable a second time, perhaps while another RunLocale is in force.
  RunLocale(const RunLocale&) = delete;
  RunLocale& operator=(const RunLocale&) = delete;

 private:
  // Empty when LC_ALL was not set at construction, which differs from being set to "".
  std::optional<std::string> saved_;
};

#ifndef _WIN32
// The program with its standard output on a pipe whose reading end is
// closed, as under `bastidy --diff F | head` once head has done. SIGPIPE is
// ignored, as some shells and CI runners leave it, so every write fails with
// EPIPE; standard output reads as "".
ProgramRun RunWithClosedOutput(const std::vector<std::string>& arguments) {
  // A directory apart from the session's own. A file for standard error among the session's files
  // would be listed by FilesIn and break the comparison with the expected tree.
  ScratchDir io;
  // pipe() puts the reading end in element 0 and the writing end in element 1.
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  ::close(pipeEnds[0]);
  // The reading end is closed before the fork, so neither process holds it. With a copy open
  // anywhere, the writes would go into the pipe's buffer and succeed. In the child, an ignored
  // SIGPIPE stays ignored across execv, whereas a handler would be reset, so the setting reaches
  // the program.
  pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    // Standard input is at its end from the start, so the program cannot wait for the terminal of
    // whoever runs the tests.
    int in = ::open("/dev/null", O_RDONLY);
    // Error messages go to a real file, because standard output is the stream that must fail. The
    // parent reads it once the child has ended.
    int err = ::open(io.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(pipeEnds[1], 1);
    ::dup2(err, 2);
    // By convention the first argument is the program's path. The casts are there because execv
    // takes pointers to plain char; it does not change the strings, which live in the arguments
    // vector until then.
    std::vector<char*> argv{const_cast<char*>(BASTIDY_BINARY)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    // execv finds the end of the list by this null pointer. It returns only if the program could
    // not be started; the child then ends with 127, the status shells use for that, and _exit
    // skips the exit handlers and buffered output copied from the test process.
    argv.push_back(nullptr);
    ::execv(BASTIDY_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  // waitpid returns once the child has ended, so its standard error is complete when it is read
  // below.
  int status = 0;
  ::waitpid(child, &status, 0);
  // run.out is left as it is constructed, since nothing can be read back from a pipe without a
  // reader.
  ProgramRun run;
  // A death by signal is told apart from an exit status in the shells' way: killed by SIGPIPE,
  // number 13, the run would give 128 + 13 = 141, and a session that expects 0 or 1 would fail
  // visibly.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = ReadFile(io.Path("err"));
  return run;
}
#else
// The same on Windows: standard output is the writing end of a pipe whose
// reading end is closed, so every write fails with ERROR_NO_DATA.
ProgramRun RunWithClosedOutput(const std::vector<std::string>& arguments) {
  ScratchDir io;
  // An empty file does here what /dev/null does on POSIX: the program finds the end of its input
  // at once.
  WriteFile(io.Path("in"), "");
  // The TRUE makes the pipe's handles inheritable. The program could not use the writing end as
  // its standard output otherwise.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE reading = nullptr;
  HANDLE writing = nullptr;
  ProgramRun run;
  if (!CreatePipe(&reading, &writing, &inherit, 0)) return run;
  // Closed before the program starts. The handle is inheritable, so a child started earlier would
  // hold a reading end of its own, and its writes would go into the pipe's buffer and not fail.
  CloseHandle(reading);
  // The flag is false for the file the program reads and true, on the next line, for the one it
  // writes.
  const HANDLE in = testing::InheritedFile(io.Path("in"), false);
  const HANDLE err = testing::InheritedFile(io.Path("err"), true);
  run.status = testing::RunWithHandles(arguments, in, writing, err);
  // The handles belong to this function and are closed after the run; err is closed before the
  // file behind it is read by name.
  CloseHandle(in);
  CloseHandle(writing);
  CloseHandle(err);
  run.err = ReadFile(io.Path("err"));
  return run;
}
#endif

// A picture of the tree in the form the tables use: relative path to text, with links written as
// "-> TARGET". Directories have no entry, so one left behind empty goes unnoticed. The map sorts
// by path, which makes the order of the directory walk irrelevant.
Files FilesIn(const std::string& root) {
  Files files;
  namespace fs = std::filesystem;
  // The iterator is written out because the loop has to call it to skip a directory, which a
  // range-based for would not allow. By default it does not descend into directories reached
  // through symbolic links.
  for (auto it = fs::recursive_directory_iterator(FsPath(root));
       it != fs::recursive_directory_iterator(); ++it) {
    // Works on the text of the paths alone. A function that resolves links would give a link the
    // name of its target, and the two would fall together in the map.
    const std::string path = NameOf(it->path().lexically_relative(FsPath(root)));
    // Asked first, because is_directory and is_regular_file look through a link at its target. A
    // link would then be recorded as a file with the target's text, and a program that replaced
    // the link by a regular file would go undetected.
    if (it->is_symlink()) {
      // The target as stored in the link, not resolved, so it compares equal to the text from
      // which the session made it, even when it leads nowhere.
      files[path] = std::string(kLinkTo) + NameOf(fs::read_symlink(it->path()));
    } else if (it->is_directory() && it->path().filename() == ".git") {
      // The repository's own files depend on libgit2 and not on the program, so the walk does not
      // enter the directory and the sessions need not list them.
      it.disable_recursion_pending();
    } else if (it->is_regular_file()) {
      // The full contents, line ends included, so a file whose CRLF became LF counts as changed.
      files[path] = ReadFile(it->path());
    }
  }
  return files;
}

// Holds no state of its own: everything a session needs is in its parameter, and each session is a
// separate test. The tables below each instantiate it under a prefix, which keeps their names
// apart and lets one table be run by itself through a test filter.
class GoldenSessionTest : public ::testing::TestWithParam<Session> {};

// Builds the tree, runs the program once and compares four things: both outputs, the exit status
// and the files left. The comparisons are EXPECTs, so a failing session shows all its differences
// in one run.
TEST_P(GoldenSessionTest, PrintsAndLeavesTheFilesExpected) {
  const Session& s = GetParam();
  // Entered, because the program takes over the working directory. Names such as "src" in a
  // command are then found in the session's tree, a search for configuration files starts there,
  // and messages show the relative names that the tables expect.
  ScratchDir dir(ScratchDir::kEnter);
#ifndef _WIN32  // the Windows build reads no ignore rules, and has no such sessions
  if (s.gitWorkTree) {
    // libgit2 has to be initialised before its other functions are called. The calls are counted,
    // so making one in each session that needs a repository does no harm.
    git_libgit2_init();
    git_repository* repository = nullptr;
    // The last argument, 0, asks for a repository that is not bare: a .git directory with the
    // session's directory as its work tree. Without it the .gitignore files would have no
    // repository to belong to, so the session stops here on failure.
    ASSERT_EQ(git_repository_init(&repository, dir.Path().c_str(), 0), 0);
    // Frees the handle alone; the repository stays on the disk for the program to find.
    git_repository_free(repository);
  }
#endif
  // Goes in path order, so a link may be made before its target: outside/hop.bas comes before
  // outside/victim. That works because creating a link does not need the target to exist.
  for (const auto& [path, text] : s.before) {
    // Does nothing for directories that are there already. For a file at the top, the parent is
    // the session's directory itself.
    std::filesystem::create_directories(FsPath(dir.Path(path)).parent_path());
    // As a result no session can have a regular file whose text begins with "-> ".
    if (text.starts_with(kLinkTo)) {
      // The target is stored as written and is resolved from the link's own directory, not from
      // the working directory. src/sub/chain.bas therefore needs two steps up to reach
      // outside/hop.bas.
      std::filesystem::create_symlink(FsPath(text.substr(kLinkTo.size())), FsPath(dir.Path(path)));
    } else {
      WriteFile(FsPath(dir.Path(path)), text);
    }
  }
  // Lives to the end of the test body and so covers the run below. The messages depend on it: the
  // character set it names decides which bytes of a file name are printed as they are.
  RunLocale locale(s.locale);
  ProgramRun run;
  switch (s.output) {
    case Output::kFile:
      run = RunBastidy(s.command, s.input);
      break;
    case Output::kClosedPipe:
      // The session's input is not passed on, as this runner takes arguments alone.
      run = RunWithClosedOutput(s.command);
      break;
    case Output::kFullDevice:
#ifndef _WIN32  // a POSIX device
      // The third argument is given just to reach the fourth, the path that standard output is
      // opened on.
      run = RunBastidy(s.command, s.input, static_cast<uid_t>(-1), "/dev/full");
#else
      // FAIL returns from the test body, so a session of this kind put into a table that Windows
      // also runs fails with this message and does not go on to compare the results of a run that
      // did not happen.
      FAIL() << "no such session on Windows";
#endif
      break;
  }
  EXPECT_EQ(run.out, s.out);
  // Where in the program an error was raised is no part of the session.
  EXPECT_EQ(std::regex_replace(run.err, std::regex("pgm-ctr: [0-9]+"), "pgm-ctr: N"), s.err);
  EXPECT_EQ(run.status, s.status);
  // Two maps are compared, so an extra file, a lost one and a changed one each make the session
  // fail.
  EXPECT_EQ(FilesIn(dir.Path()), s.after);
}

#ifndef _WIN32  // sessions of trees, git and links, which the Windows build leaves to Linux
// Eight files, of which a walk takes four: b.bas, a.BI, sub/c.bm and lib.inc. That covers the
// extensions in both cases and a subdirectory. The hidden directory, the .BAK, the .txt and the
// .$$$ are passed over. Three of the four are messy and lib.inc is tidy, hence "3 files would be
// organized, 1 would be left unchanged".
const Files kTree = {{"src/b.bas", kMessy},         {"src/a.BI", kMessy},
                     {"src/sub/c.bm", kMessy},      {"src/lib.inc", kTidy},
                     {"src/.hidden/x.bas", kMessy}, {"src/x.BAK", kMessy},
                     {"src/notes.txt", kMessy},     {"src/temp.$$$", kMessy}};

// A run on one file prints its summary line and no counts; a run on several prints a line for each
// changed file and puts the counts on standard error. In GitIgnoredFilesAreLeftOut one file of
// three remains, so standard error is empty. Values are given by position: the true after the last
// tree is gitWorkTree, and "false, kTidy" sets gitWorkTree just to reach input. In the coloured
// diff the CR is inside the coloured part and the LF after it.
INSTANTIATE_TEST_SUITE_P(
    Sessions, GoldenSessionTest,
    ::testing::Values(
        Session{"DirectoryIsWalkedInPathOrder",
                kTree,
                {"--check", "src"},
                "src/a.BI: not organized\nsrc/b.bas: not organized\nsrc/sub/c.bm: not organized\n",
                "3 files would be organized, 1 would be left unchanged\n",
                1,
                kTree},
        Session{"DirectoryIsOrganizedInPlace",
                {{"src/b.bas", kMessy}, {"src/sub/a.bas", kUnixMessy}},
                {"--no-backup", "src"},
                // One line a file changed, then the counts.
                "src/b.bas: Done! Original replaced, no backup kept.\n"
                "src/sub/a.bas: Done! Original replaced, no backup kept.\n",
                "2 files organized\n",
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
        Session{
            "FullScreenProgramReadsTheStartDirectorysConfiguration",
            {{".bastidy.toml", "backup = 0\n"}},
            {},
            "",
            "bastidy: .bastidy.toml:1: backup must be true, false, \"replace-ext\" or \"append\"\n",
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

const std::string kUnended = Text({"SUB Broken", "PRINT 1"});  // no END SUB: error 62
// The complete line on standard error, so the file with kUnended has to be called b.bas in
// sessions that use this. The github and json formats write the same error differently and spell
// it out themselves.
const std::string kUnendedLine =
    "b.bas:1: error 62: SUB without END SUB; nothing was changed. Add the missing end line and "
    "run again.\n";
// A text without procedures. There is nothing to sort, so it is never rewritten in these sessions
// and counts among the files left unchanged.
const std::string kNone = Text({"PRINT 1"});
const Files kMixed = {{"a.bas", kMessy}, {"b.bas", kUnended}, {"c.bas", kTidy}, {"d.bas", kNone}};
// Differs from kMixed in a.bas alone. It fits runs with --no-backup; with backups the tree would
// also hold a.BAK.
const Files kMixedAfter = {
    {"a.bas", kTidy}, {"b.bas", kUnended}, {"c.bas", kTidy}, {"d.bas", kNone}};
// The second line of a usage error. Errors in a configuration file end with the same status, 2,
// but do not have this line.
const std::string kTry = "Try 'bastidy --help'.\n";
const Files kStems = {{"FOO.BI", kMessy}, {"FOO.BM", kMessy}};

// How a formatter fits a workflow: what one file and a tree print, the
// output formats, usage errors, a closed or full standard output, the error
// numbers and the backup names.
INSTANTIATE_TEST_SUITE_P(
    Workflow, GoldenSessionTest,
    ::testing::Values(
        Session{"OneFileKeepsItsTwoLines",
                {{"a.bas", kMessy}},
                {"a.bas"},
                "a.bas" + kSummary + "a.bas: Done! Original Saved as a.BAK\n",
                "",
                0,
                {{"a.bas", kTidy}, {"a.BAK", kMessy}}},
        Session{"AnOrganizedFileIsLeftAsItIs",
                {{"a.bas", kTidy}},
                {"a.bas"},
                "a.bas" + kSummary + "a.bas: already organized, left unchanged\n",
                "",
                0,
                {{"a.bas", kTidy}}},
        Session{"TreeNamesChangedAndFailedFilesThenCounts",
                kMixed,
                {"--no-backup", "."},
                "a.bas: Done! Original replaced, no backup kept.\n",
                kUnendedLine + "1 file organized, 2 left unchanged, 1 failed\n",
                3,
                kMixedAfter},
        Session{"VerboseGivesBothLinesOfEveryFile",
                kMixed,
                {"-v", "--no-backup", "."},
                "a.bas" + kSummary + "a.bas: Done! Original replaced, no backup kept.\n" + "c.bas" +
                    kSummary + "c.bas: already organized, left unchanged\n" +
                    "d.bas: 1 lines and 0 Subs/Functions Found.\n" +
                    "d.bas: No SUBs/FUNCTIONs to Organize!\n",
                kUnendedLine + "1 file organized, 2 left unchanged, 1 failed\n",
                3,
                kMixedAfter},
        Session{"QuietGivesErrorsOnly",
                kMixed,
                {"-q", "--no-backup", "."},
                "",
                kUnendedLine,
                3,
                kMixedAfter},
        Session{"CheckCountsWhatWouldBeOrganized",
                kMixed,
                {"--check", "."},
                "a.bas: not organized\n",
                kUnendedLine + "1 file would be organized, 2 would be left unchanged, 1 failed\n",
                3,
                kMixed},
        Session{"NothingFoundInADirectoryWithoutBasicFiles",
                {{"docs/notes.txt", kMessy}},
                {"docs"},
                "",
                "bastidy: no BASIC files found in docs\n",
                0,
                {{"docs/notes.txt", kMessy}}},
        Session{"NothingFoundWhenTheNamedFileIsExcluded",
                {{"x_gen.bas", kMessy}, {"y_gen.bas", kMessy}},
                {"--check", "--exclude=*_gen.bas", "x_gen.bas", "y_gen.bas"},
                "",
                "bastidy: no BASIC files found in x_gen.bas, y_gen.bas\n",
                0,
                {{"x_gen.bas", kMessy}, {"y_gen.bas", kMessy}}},
        Session{"NothingFoundInAGitIgnoredDirectory",
                {{".gitignore", "build/\n"}, {"build/b.bas", kMessy}},
                {"build"},
                "",
                "bastidy: no BASIC files found in build\n",
                0,
                {{".gitignore", "build/\n"}, {"build/b.bas", kMessy}},
                true},
        Session{"GithubAnnotatesFailuresAndFilesToOrganize",
                {{"a.bas", kMessy}, {"b.bas", kUnended}, {"c.bas", kTidy}},
                {"--check", "--output-format=github", "."},
                "::warning file=a.bas::not organized\n"
                "::error file=b.bas,line=1::error 62: SUB without END SUB; nothing was changed. "
                "Add the missing end line and run again.\n",
                "1 file would be organized, 1 would be left unchanged, 1 failed\n",
                3,
                {{"a.bas", kMessy}, {"b.bas", kUnended}, {"c.bas", kTidy}}},
        Session{"JsonGivesAnObjectPerFileAndTheCounts",
                {{"a.bas", kMessy}, {"b.bas", kUnended}, {"c.bas", kTidy}, {"x.BAK", kMessy}},
                {"--output-format=json", ".", "x.BAK"},
                "{\"files\":[\n"
                "{\"path\":\"a.bas\",\"status\":\"organized\",\"line\":null,\"message\":\"Done! "
                "Original Saved as a.BAK\",\"error\":null},\n"
                "{\"path\":\"b.bas\",\"status\":\"failed\",\"line\":1,\"message\":\"SUB without "
                "END SUB; nothing was changed. Add the missing end line and run "
                "again.\",\"error\":62},\n"
                "{\"path\":\"c.bas\",\"status\":\"unchanged\",\"line\":null,\"message\":\"already "
                "organized, left unchanged\",\"error\":null},\n"
                "{\"path\":\"x.BAK\",\"status\":\"refused\",\"line\":null,\"message\":\"it would "
                "be its own backup x.BAK; rename it and run again; nothing was "
                "changed.\",\"error\":75}\n"
                "],\"summary\":{\"organized\":1,\"unchanged\":1,\"would-organize\":0,"
                "\"refused\":1,\"failed\":1}}\n",
                "",
                3,
                {{"a.bas", kTidy},
                 {"a.BAK", kMessy},
                 {"b.bas", kUnended},
                 {"c.bas", kTidy},
                 {"x.BAK", kMessy}}},
        Session{"JsonUnderCheckSaysWouldOrganize",
                {{"a.bas", kMessy}},
                {"--check", "--output-format=json", "a.bas"},
                "{\"files\":[\n"
                "{\"path\":\"a.bas\",\"status\":\"would-organize\",\"line\":null,\"message\":\"not "
                "organized\",\"error\":null}\n"
                "],\"summary\":{\"organized\":0,\"unchanged\":0,\"would-organize\":1,"
                "\"refused\":0,\"failed\":0}}\n",
                "",
                1,
                {{"a.bas", kMessy}}},
        Session{"UnknownOptionIsOneLineAndWhereToLook",
                {{"a.bas", kMessy}},
                {"--frob=1", "a.bas"},
                "",
                "bastidy: unknown option --frob\n" + kTry,
                2,
                {{"a.bas", kMessy}}},
        Session{"ZeroJobsIsAUsageError",
                {{"a.bas", kMessy}},
                {"-j", "0", "a.bas"},
                "",
                "bastidy: --jobs: needs a number of files to organize at once, 1 or more, not "
                "\"0\"\n" +
                    kTry,
                2,
                {{"a.bas", kMessy}}},
        Session{"UnknownOutputFormatIsAUsageError",
                {{"a.bas", kMessy}},
                {"--output-format=xml", "a.bas"},
                "",
                "bastidy: --output-format: xml not in {text,github,json}\n" + kTry,
                2,
                {{"a.bas", kMessy}}},
        Session{"ModesExcludeEachOther",
                {{"a.bas", kMessy}},
                {"--check", "--diff", "a.bas"},
                "",
                "bastidy: --check and --diff cannot be used together\n" + kTry,
                2,
                {{"a.bas", kMessy}}},
        Session{"JsonAndADiffExcludeEachOther",
                {{"a.bas", kMessy}},
                {"--diff", "--output-format=json", "a.bas"},
                "",
                "bastidy: --output-format=json cannot be used with --diff, whose standard output "
                "is the text\n" +
                    kTry,
                2,
                {{"a.bas", kMessy}}},
        Session{"UnknownBackupNamesAreAUsageError",
                {{"a.bas", kMessy}},
                {"--backup=stem", "a.bas"},
                "",
                "bastidy: --backup: needs replace-ext or append, not \"stem\"\n" + kTry,
                2,
                {{"a.bas", kMessy}}},
        Session{"AClosedPipeLeavesTheFilesOrganized",
                {{"a.bas", kMessy}, {"b.bas", kMessy}},
                {"--no-backup", "."},
                "",
                "2 files organized\n",
                0,
                {{"a.bas", kTidy}, {"b.bas", kTidy}},
                false,
                "",
                Output::kClosedPipe},
        Session{"AFullStandardOutputIsError61",
                {{"a.bas", kMessy}},
                {"--stdout", "a.bas"},
                "",
                "a.bas: error 61: cannot write standard output: No space left on device; nothing "
                "was changed. Free some disk space and run again.\n",
                3,
                {{"a.bas", kMessy}},
                false,
                "",
                Output::kFullDevice},
        Session{"AMissingFileIsError53",
                {},
                {"missing.bas"},
                "",
                "missing.bas: error 53: cannot open: No such file or directory; nothing was "
                "changed. Check the file name.\n",
                3,
                {}},
        Session{"AChangeOfMeaningIsError13WithItsLine",
                {{"d.bas", Text({"SUB Alpha", "END SUB", "DEFSTR A-Z", "SUB Beta", "END SUB"})}},
                {"--check", "d.bas"},
                "",
                "d.bas:3: error 13: DEFSTR A-Z would also apply to SUB Alpha after organizing; "
                "nothing was changed.\n",
                3,
                {{"d.bas", Text({"SUB Alpha", "END SUB", "DEFSTR A-Z", "SUB Beta", "END SUB"})}}},
        Session{"SharedStemRefusesTheSecondFileAndNamesAppend",
                kStems,
                {"."},
                "FOO.BI: Done! Original Saved as FOO.BAK\n",
                "FOO.BM: error 75: its backup FOO.BAK would replace that of FOO.BI; nothing was "
                "changed. Use --backup=append to give each file a backup of its own (or "
                "--no-backup), and run again.\n"
                "1 file organized, 1 refused\n",
                3,
                {{"FOO.BI", kTidy}, {"FOO.BAK", kMessy}, {"FOO.BM", kMessy}}},
        Session{"SharedStemRefusesNoFileThatIsNotWritten",
                {{"FOO.BI", kMessy}, {"FOO.BM", kTidy}, {"FOO.INC", kNone}},
                {"."},
                "FOO.BI: Done! Original Saved as FOO.BAK\n",
                "1 file organized, 2 left unchanged\n",
                0,
                {{"FOO.BI", kTidy}, {"FOO.BAK", kMessy}, {"FOO.BM", kTidy}, {"FOO.INC", kNone}}},
        Session{
            "BackupAppendKeepsSharedStemsApart",
            kStems,
            {"--backup=append", "."},
            "FOO.BI: Done! Original Saved as FOO.BI.BAK\n"
            "FOO.BM: Done! Original Saved as FOO.BM.BAK\n",
            "2 files organized\n",
            0,
            {{"FOO.BI", kTidy}, {"FOO.BI.BAK", kMessy}, {"FOO.BM", kTidy}, {"FOO.BM.BAK", kMessy}}},
        Session{
            "ConfigurationFileAppendsToBackupNames",
            {{".bastidy.toml", "backup = \"append\"\n"}, {"FOO.BI", kMessy}, {"FOO.BM", kMessy}},
            {"."},
            "FOO.BI: Done! Original Saved as FOO.BI.BAK\n"
            "FOO.BM: Done! Original Saved as FOO.BM.BAK\n",
            "2 files organized\n",
            0,
            {{".bastidy.toml", "backup = \"append\"\n"},
             {"FOO.BI", kTidy},
             {"FOO.BI.BAK", kMessy},
             {"FOO.BM", kTidy},
             {"FOO.BM.BAK", kMessy}}},
        Session{
            "BackupReplaceExtWinsOverTheConfigurationFile",
            {{".bastidy.toml", "backup = \"append\"\n"}, {"FOO.BI", kMessy}},
            {"--backup=replace-ext", "FOO.BI"},
            "FOO.BI" + kSummary + "FOO.BI: Done! Original Saved as FOO.BAK\n",
            "",
            0,
            {{".bastidy.toml", "backup = \"append\"\n"}, {"FOO.BI", kTidy}, {"FOO.BAK", kMessy}}},
        Session{"NoBackupWinsOverAppend",
                {{".bastidy.toml", "backup = \"append\"\n"}, {"FOO.BI", kMessy}},
                {"--no-backup", "FOO.BI"},
                "FOO.BI" + kSummary + "FOO.BI: Done! Original replaced, no backup kept.\n",
                "",
                0,
                {{".bastidy.toml", "backup = \"append\"\n"}, {"FOO.BI", kTidy}}}),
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

// Gives the expected tree as the tree before plus the files that changed. The first parameter is
// taken by value, so the shared constant stays as it is. Entries can be replaced or added but not
// removed.
Files With(Files files, const Files& changes) {
  // Assignment through the index replaces the text of a path that is there already, which insert
  // would leave alone.
  for (const auto& [path, text] : changes) files[path] = text;
  return files;
}

// What counts is where a link finally ends, not the way there. src/back.bas leads out to
// outside/back and from there to src/data.txt, so it is inside the tree and is organized, though
// data.txt itself would not be picked up by a walk. Of several names for one file the first in
// path order does the work: back.bas comes before t.bas. Five names thus lead to two files: "2
// files organized, 3 left unchanged". The links stay links; the text changes at the target.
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
                {"-v", "--no-backup", "src/evil.bas", "src/sub/chain.bas"},
                "src/evil.bas" + kSummary + "src/evil.bas" + kDoneNoBackup +
                    "src/sub/chain.bas: the same file as src/evil.bas, organized once\n",
                "1 file organized, 1 left unchanged\n",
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
                "2 files organized, 3 left unchanged\n",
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
// Concerns the expected message alone. The keys in before and after keep the forward slash on both
// systems, since NameOf turns the paths read from the disk into that form.
const std::string kConfigIn = "/";
#endif

// An escaped byte is shown as four characters: the single byte 0x7f becomes \x7f, written "\\x7f"
// in the source. The control character U+009B is two bytes in UTF-8, and both are escaped, as
// \xc2\x9b. When adding names, mind that a hex escape in C++ takes in all hex digits that follow:
// a letter from a to f directly after it has to go into a separate literal. Members that a session
// does not name keep their defaults, so one without .status expects 0.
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
                .err = "bastidy: unknown option -\\x1b[2J.bas\nTry 'bastidy --help'.\n",
                .status = 2},
        Session{.name = "CheckOfATree",
                .before = {{kDel + ".bas", kMessy}, {"csi\xc2\x9b.bas", kMessy}},
                .command = {"--check", "."},
                .out = "csi\\xc2\\x9b.bas: not organized\nd\\x7f.bas: not organized\n",
                .err = "2 files would be organized\n",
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
                .out = "--- a/d\\x7f.bas\n+++ b/d\\x7f.bas\n@@ -1,3 +1,4 @@\n PRINT 1\n+\n"
                       " SUB A\n END SUB\n",
                .status = 1,
                .after = {{kDel + ".bas", kOneProcedure}}},
        Session{.name = "FailedAndMissingFiles",
                .before = {{kDel + ".bas", kBroken}},
                .command = {"--check", kDel + ".bas", "nf\x7f.bas"},
                .err = "d\\x7f.bas:1: error 62: SUB without END SUB; nothing "
                       "was changed. Add the missing end line and run again.\n"
                       "nf\\x7f.bas: error 53: cannot open: No such file or "
                       "directory; nothing was changed. Check the file name.\n"
                       "2 files failed\n",
                .status = 3,
                .after = {{kDel + ".bas", kBroken}}},
        Session{.name = "FileNamedTwice",
                .before = {{kDel + ".bas", kMessy}},
                .command = {"-v", "--no-backup", kDel + ".bas", "./" + kDel + ".bas"},
                .out = "d\\x7f.bas" + kSummary + "d\\x7f.bas" + kDoneNoBackup +
                       "./d\\x7f.bas: the same file as d\\x7f.bas, organized once\n",
                .err = "1 file organized, 1 left unchanged\n",
                .after = {{kDel + ".bas", kTidy}}},
        Session{
            .name = "BackupNameTaken",
            .before = {{kDel + ".bas", kMessy}, {kDel + ".inc", kMessy}},
            .command = {kDel + ".bas", kDel + ".inc"},
            .out = "d\\x7f.bas: Done! Original Saved as d\\x7f.BAK\n",
            .err = "d\\x7f.inc: error 75: its backup d\\x7f.BAK would replace "
                   "that of d\\x7f.bas; nothing was changed. Use --backup=append to give each "
                   "file a backup of its own (or --no-backup), and run again.\n"
                   "1 file organized, 1 refused\n",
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
// Holds two sequences that a terminal obeys: ESC ]0; up to the BEL sets the window's title, and
// ESC [2J clears the screen. Printed unescaped, the name would do both to whoever reads the
// output.
const std::string kHostile = "x\x1b]0;pwned\x07\x1b[2Jy";
// Just the control bytes change: 0x1b and 0x07 become \x1b and \x07, while the brackets, digits
// and letters between them stay, so the name can still be recognised.
const std::string kHostileShown = "x\\x1b]0;pwned\\x07\\x1b[2Jy";

// The last two sessions print one name under two locales. In UTF-8, d1 84 is a letter and passes,
// c2 9b is the control character U+009B and ff is not valid, so those three bytes are escaped. In
// the C locale each byte is judged alone: 84 and 9b are in the control range 80 to 9f and are
// escaped, while d1, c2 and ff pass. In the session with links, \x1b[2J.bas sorts before the real
// file, since "[" comes before "]", and so it is the name that gets organized.
INSTANTIATE_TEST_SUITE_P(
    ControlByteNameSessions, GoldenSessionTest,
    ::testing::Values(
        Session{.name = "CheckOfATree",
                .before = {{kHostile + ".bas", kMessy},
                           {"a\nDone!.bas", kMessy},
                           {"tab\t\r.bas", kTidy}},
                .command = {"--check", "."},
                .out = "a\\x0aDone!.bas: not organized\n" + kHostileShown + ".bas: not organized\n",
                .err = "2 files would be organized, 1 would be left unchanged\n",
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
                .out = "--- a/" + kHostileShown + ".bas\n+++ b/" + kHostileShown +
                       ".bas\n@@ -1,4 +1,5 @@\n-SUB B\n-END SUB\n SUB A\n"
                       " END SUB\n+\n+SUB B\n+END SUB\n",
                .status = 1,
                .after = {{kHostile + ".bas", kUnixMessy}}},
        Session{.name = "FailedAndMissingFiles",
                .before = {{kHostile + ".bas", kBroken}},
                .command = {"--check", kHostile + ".bas", "\x1b[2J.bas"},
                .err = kHostileShown +
                       ".bas:1: error 62: SUB without END SUB; nothing was changed. Add the "
                       "missing end line and run again.\n\\x1b[2J.bas: error 53: cannot "
                       "open: No such file or directory; nothing was changed. Check the file "
                       "name.\n2 files failed\n",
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
                .err = "1 file organized, 1 left unchanged\n",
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

// A reader that has gone (`bastidy --diff F | head`): the output ends
// quietly, on Windows as on POSIX.
INSTANTIATE_TEST_SUITE_P(PipeSessions, GoldenSessionTest,
                         ::testing::Values(Session{.name = "AClosedPipeEndsTheDiffQuietly",
                                                   .before = {{"a.bas", kMessy}},
                                                   .command = {"--diff", "a.bas"},
                                                   .status = 1,
                                                   .after = {{"a.bas", kMessy}},
                                                   .output = Output::kClosedPipe}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bastidy

#ifndef _WIN32
namespace bastidy {
namespace {

// Many files, some organized, some not, some failing, in several
// directories: every -j gives the output, the exit status and the files of
// a run one file after another.
TEST(ParallelRunTest, OutputStatusAndFilesAreThoseOfARunOneByOne) {
  // Called anew for each run, because a run without --check or --diff rewrites the files. Each
  // call gives the same tree, which is what makes the runs comparable.
  auto tree = [](const ScratchDir& dir) {
    // 60 files: 9 broken, 17 tidy and 34 messy. That is more than the largest number of jobs used
    // below, so several files have to wait for their turn.
    for (int i = 0; i < 60; ++i) {
      // Neighbouring numbers go to different directories: i = 7 gives d3/f7.bas and i = 8 gives
      // d0/f8.bas. The order of the walk is therefore not the order of creation. As the stems
      // differ, no two files meet in one backup name.
      std::string path = "d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".bas";
      std::filesystem::create_directories(std::filesystem::path(dir.Path(path)).parent_path());
      std::string text = i % 3 == 0 ? kTidy : kMessy;
      // Overrides the choice above for 0, 7, 14 and so on up to 56. Three of these nine, 0, 21 and
      // 42, would have been tidy.
      if (i % 7 == 0) text = "SUB Broken\r\nPRINT 1\r\n";  // no END SUB: error 62
      WriteFile(dir.Path(path), text);
    }
  };
  // The empty list is the default mode, which rewrites the files and keeps backups. The first
  // element names its type in full because the nested braces alone would not let the compiler
  // deduce one for the list.
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{"--check"}, {"--diff"}, {"--no-backup"}, {}}) {
    // Declared outside the block, since the results of the one-by-one run must outlive the
    // directory it ran in.
    ProgramRun expected;
    Files expectedFiles;
    {
      ScratchDir dir(ScratchDir::kEnter);
      tree(dir);
      // A copy, as the mode is used again with other numbers of jobs.
      std::vector<std::string> command = mode;
      // One job is the yardstick: the later runs are held to whatever this one gives, and not to
      // texts written out here.
      command.insert(command.end(), {"-j", "1", "."});
      expected = RunBastidy(command);
      // Taken inside the block, while the directory still exists.
      expectedFiles = FilesIn(dir.Path());
    }
    // The broken files make each mode end with 3, --check and --diff included. Together with the
    // next line this makes sure that the yardstick is a real run over the tree; otherwise runs
    // that all stopped at the start would agree and the test would pass.
    EXPECT_EQ(expected.status, 3);
    EXPECT_NE(expected.err.find(": error 62: "), std::string::npos);
    // With several jobs the files may finish in a varying order. The output must nevertheless come
    // out as in the run with one.
    for (const char* jobs : {"3", "16"}) {
      // A new directory for each run: files already organized, or backups left by an earlier run,
      // would change the messages and the tree.
      ScratchDir dir(ScratchDir::kEnter);
      tree(dir);
      std::vector<std::string> command = mode;
      command.insert(command.end(), {"-j", jobs, "."});
      ProgramRun run = RunBastidy(command);
      // The number of jobs is added to each message, since the same four lines serve both runs.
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
  // Six names in three groups, each of which makes the result for one file depend on another: P on
  // a shared backup name, Q on a failure, R on a second name for the same file.
  auto tree = [](const ScratchDir& dir) {
    // First of the P files in path order, so P.BAK goes to this one.
    WriteFile(dir.Path("P.bas"), kMessy);
    // Refused with error 75. Whichever file a parallel run finishes first, it must be this one and
    // not P.bas.
    WriteFile(dir.Path("P.inc"), kMessy);  // backs up to P.BAK as well
    // Would also have Q.BAK as its backup name, but it fails and writes no backup. Whether Q.bi
    // may have the name is thus known only once the outcome for Q.bas is.
    WriteFile(dir.Path("Q.bas"), "SUB Broken\r\n");
    WriteFile(dir.Path("Q.bi"), kMessy);  // Q.BAK is free: Q.bas fails
    WriteFile(dir.Path("R.bas"), kMessy);
    // R.bas exists from the line before, so this adds S.bas as a second name for the same file.
    dir.Link("R.bas", "S.bas");
  };
  // "." already covers the whole directory, so R.bas and P.inc are met a second time when they are
  // named.
  const std::vector<std::string> names = {".", "R.bas", "P.inc"};
  ProgramRun expected;
  Files expectedFiles;
  {
    ScratchDir dir(ScratchDir::kEnter);
    tree(dir);
    // With -v, files left unchanged have their lines as well, so the comparison covers what is
    // said about each name.
    std::vector<std::string> command = {"-v", "-j", "1"};
    command.insert(command.end(), names.begin(), names.end());
    expected = RunBastidy(command);
    expectedFiles = FilesIn(dir.Path());
  }
  // Both names read R.bas because the walk of "." shows its files without a leading "./", just as
  // the command line names this one.
  EXPECT_NE(expected.out.find("R.bas: the same file as R.bas, organized once"), std::string::npos)
      << expected.out;
  EXPECT_NE(expected.err.find("P.inc: error 75: its backup P.BAK would replace that of P.bas"),
            std::string::npos)
      << expected.err;
  // Shows that a failed file does not keep its claim to a backup name. If Q.bas did, Q.bi would be
  // refused and still hold kMessy.
  EXPECT_EQ(expectedFiles.at("Q.bi"), kTidy);
  ScratchDir dir(ScratchDir::kEnter);
  tree(dir);
  // Eight jobs for six names, so all of the files can be in work at once and the pairs that depend
  // on each other really do overlap.
  std::vector<std::string> command = {"-v", "-j", "8"};
  command.insert(command.end(), names.begin(), names.end());
  ProgramRun run = RunBastidy(command);
  EXPECT_EQ(run.out, expected.out);
  EXPECT_EQ(run.err, expected.err);
  EXPECT_EQ(run.status, expected.status);
  // The tree matters as much as the messages here: P.BAK must hold the text of P.bas, Q.BAK that
  // of Q.bi, and S.bas must still be a link.
  EXPECT_EQ(FilesIn(dir.Path()), expectedFiles);
}

}  // namespace
}  // namespace bastidy
#endif
