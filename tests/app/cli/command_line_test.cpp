// The command-line mode: parsing, and end to end on real files through the
// built program.
#include "app/cli/command_line.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/run_report.h"
#include "engine/rules/line_rules.h"
#include "engine/tree/config_file.h"
#include "tests/support/organizer_test_support.h"
#ifndef _WIN32
#include "tests/platform/unprivileged.h"
#endif

namespace bastidy {
namespace {

using namespace std::string_literals;
using testing::Exists;
using testing::OrganizedTextOf;
using testing::ReadFile;
using testing::RunBastidy;
using testing::ScratchDir;
using testing::Text;
using testing::WriteFile;

// One row of the parsing table. When error is set, the test compares just that text and returns,
// so the mode, dividers, backup and files of such a row are filler: the row for --color=blue says
// kDiff, but nothing checks it.
struct ParseCase {
  std::vector<std::string> arguments;
  CommandMode mode;
  bool dividers;
  bool backup;
  std::vector<std::string> files;
  std::string error;  // part of the usage error, "" for none
};

// Empty on purpose: TEST_P needs a fixture that carries the parameter type, and each row of the
// table then runs, and fails, as a test of its own.
class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, ReadsOptionsAndFiles) {
  const ParseCase& c = GetParam();
  CommandLine command = ParseCommandLine(c.arguments);
  // After a usage error the other fields of the command are left unspecified here. The search is
  // for a part of the message, so a row quotes just the words that tell its error from the others.
  if (!c.error.empty()) {
    EXPECT_NE(command.usageError.find(c.error), std::string::npos) << command.usageError;
    return;
  }
  EXPECT_EQ(command.usageError, "");
  EXPECT_EQ(command.mode, c.mode);
  // Dividers and backup are optional values in the command line, so they are judged after
  // OptionsFor has filled them in. With no configuration file, {"a.bas", "b"} must come out as
  // dividers off and backup on.
  OrganizeOptions options = OptionsFor(command, nullptr);
  EXPECT_EQ(options.useDividers, c.dividers);
  EXPECT_EQ(options.keepBackup, c.backup);
  EXPECT_EQ(command.files, c.files);
}

// The rows pin rules that are easy to break: options may follow a FILE ("a", "--no-backup"); after
// "--" even "--check" is a file name and the mode stays in place; "-" is refused without a mode
// such as --stdout, and when given twice; files keep the order they were typed in, so "b", "a" is
// not sorted.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseCommandLineTest,
    ::testing::Values(
        ParseCase{{"a.bas", "b"}, CommandMode::kInPlace, false, true, {"a.bas", "b"}, ""},
        ParseCase{{"--dividers", "a"}, CommandMode::kInPlace, true, true, {"a"}, ""},
        ParseCase{{"a", "--no-backup"}, CommandMode::kInPlace, false, false, {"a"}, ""},
        ParseCase{{"--stdout", "-"}, CommandMode::kStdout, false, true, {"-"}, ""},
        ParseCase{{"--check", "a"}, CommandMode::kCheck, false, true, {"a"}, ""},
        ParseCase{{"--diff", "--dividers", "a"}, CommandMode::kDiff, true, true, {"a"}, ""},
        ParseCase{{"--", "--check"}, CommandMode::kInPlace, false, true, {"--check"}, ""},
        ParseCase{{"--frobnicate", "a"},
                  CommandMode::kInPlace,
                  false,
                  true,
                  {},
                  "unknown option --frobnicate"},
        ParseCase{{"-x"}, CommandMode::kInPlace, false, true, {}, "unknown option -x"},
        ParseCase{{"--check", "--diff", "a"},
                  CommandMode::kInPlace,
                  false,
                  true,
                  {},
                  "cannot be used together"},
        ParseCase{{"--dividers"}, CommandMode::kInPlace, false, true, {}, "no FILE"},
        ParseCase{{"-"}, CommandMode::kInPlace, false, true, {}, "standard input"},
        ParseCase{{"--check", "-", "-"}, CommandMode::kCheck, false, true, {}, "only once"},
        ParseCase{{"--stdout", "--stdin-filename", "x.bas", "a"},
                  CommandMode::kStdout,
                  false,
                  true,
                  {},
                  "--stdin-filename names standard input; give - as the FILE"},
        ParseCase{{"--dividers", "--no-dividers", "a"},
                  CommandMode::kInPlace,
                  false,
                  true,
                  {},
                  "--dividers and --no-dividers cannot be used together"},
        ParseCase{
            {"-j", "0", "a"}, CommandMode::kInPlace, false, true, {}, "--jobs: needs a number"},
        ParseCase{{"--jobs=x", "a"}, CommandMode::kInPlace, false, true, {}, "not \"x\""},
        ParseCase{{"--color=blue", "--diff", "a"},
                  CommandMode::kDiff,
                  false,
                  true,
                  {},
                  "--color: blue not in {auto,always,never}"},
        ParseCase{
            {"a", "--exclude"}, CommandMode::kInPlace, false, true, {}, "--exclude needs a value"},
        ParseCase{
            {"--frob=1", "a"}, CommandMode::kInPlace, false, true, {}, "unknown option --frob"},
        ParseCase{{"--no-dividers", "--backup", "src", "-"},
                  CommandMode::kInPlace,
                  false,
                  true,
                  {},
                  "standard input (-) needs"},
        ParseCase{{"--no-backup", "--dividers", "b", "a"},
                  CommandMode::kInPlace,
                  true,
                  false,
                  {"b", "a"},
                  ""}));

// The options beyond the mode: what each one sets.
TEST(ParseCommandLineOptionsTest, ReadsTheRunOptions) {
  // Covers both ways to give a value, as the next argument (-j 4) and after an equals sign
  // (--color=always). The --diff is needed as well: "-" would be a usage error in place, and
  // --stdin-filename needs "-" among the files.
  CommandLine command = ParseCommandLine({"-q", "-j", "4", "--color=always", "--exclude", "vendor",
                                          "--exclude=*_gen.bas", "--diff", "--stdin-filename",
                                          "src/x.bas", "-", "tree"});
  EXPECT_EQ(command.usageError, "");
  EXPECT_TRUE(command.quiet);
  EXPECT_EQ(command.jobs, 4);
  EXPECT_EQ(command.color, ColorChoice::kAlways);
  // A repeated --exclude adds to the list in order instead of replacing the earlier value. The
  // parentheses around the vector are needed because the preprocessor would take the comma inside
  // the braces as the start of another macro argument.
  EXPECT_EQ(command.excludes, (std::vector<std::string>{"vendor", "*_gen.bas"}));
  EXPECT_EQ(command.stdinFilename, "src/x.bas");
  EXPECT_EQ(command.files, (std::vector<std::string>{"-", "tree"}));

  CommandLine defaults = ParseCommandLine({"a"});
  EXPECT_FALSE(defaults.quiet);
  // Zero can only mean that no number was asked for, since "-j 0" typed by a user is a usage error
  // in the table above.
  EXPECT_EQ(defaults.jobs, 0);
  EXPECT_EQ(defaults.color, ColorChoice::kAuto);
  // Unset is different from off: it is what lets OptionsFor fall back to the configuration file
  // and then to the default.
  EXPECT_FALSE(defaults.dividers.has_value());
  EXPECT_FALSE(defaults.backup.has_value());
  EXPECT_TRUE(ParseCommandLine({"-h"}).showHelp);
  EXPECT_TRUE(ParseCommandLine({"-V"}).showVersion);
}

// Options given on the command line win over the configuration file, which
// wins over the defaults.
TEST(ParseCommandLineOptionsTest, CommandLineWinsOverTheConfigurationFile) {
  // Both values are the opposite of the defaults (dividers off, backup on), so a result that
  // ignored the file could not pass by chance.
  ConfigFile config;
  config.dividers = true;
  config.backup = false;
  OrganizeOptions fromConfig = OptionsFor(ParseCommandLine({"a"}), &config);
  EXPECT_TRUE(fromConfig.useDividers);
  EXPECT_FALSE(fromConfig.keepBackup);
  // These two options ask for exactly what the defaults are. They must still beat the file, which
  // fails if an option equal to its default is treated as not given.
  OrganizeOptions overridden =
      OptionsFor(ParseCommandLine({"--no-dividers", "--backup", "a"}), &config);
  EXPECT_FALSE(overridden.useDividers);
  EXPECT_TRUE(overridden.keepBackup);
}

// A plain TEST can share the name of the parameterized fixture because the table's tests run under
// the prefixed suite name Arguments/ParseCommandLineTest.
TEST(ParseCommandLineTest, KeepCommentsAloneStartsTheFullScreenProgram) {
  CommandLine withFile = ParseCommandLine({"--keep-comments", "a"});
  EXPECT_TRUE(OptionsFor(withFile, nullptr).keepComments);
  // The same option has two meanings, decided by whether a FILE follows: with one it changes how
  // that file is organized, without one it is carried into the full-screen program.
  EXPECT_FALSE(withFile.fullScreen);
  EXPECT_EQ(withFile.usageError, "");
  CommandLine alone = ParseCommandLine({"--keep-comments"});
  EXPECT_TRUE(alone.fullScreen);
  EXPECT_TRUE(alone.keepComments.value_or(false));
  EXPECT_EQ(alone.usageError, "");
  // Nothing else makes sense without a FILE.
  for (const auto& arguments : {std::vector<std::string>{"--keep-comments", "--dividers"},
                                std::vector<std::string>{"--keep-comments", "--check"}}) {
    // As soon as another option stands beside --keep-comments, the missing FILE is a usage error
    // again, whether that option sets a mode (--check) or not (--dividers).
    EXPECT_NE(ParseCommandLine(arguments).usageError.find("no FILE"), std::string::npos);
  }
}

// The common input: main code first, then the procedures in the wrong order. The reports below
// give 5 lines for these six, one of which is empty, while g.bas with ten filled lines is reported
// as 10.
const std::string kSource = Text({"PRINT 1", "SUB B", "END SUB", "", "SUB A", "END SUB"});
// The expected result: main code stays on top, the procedures follow sorted by name, and one empty
// line stands before each. The empty line that stood after the first END SUB is not added to the
// new ones.
const std::string kOrganized = Text({"PRINT 1", "", "SUB A", "END SUB", "", "SUB B", "END SUB"});
// With dividers the empty line comes first and the divider sits directly above its SUB. Since
// --check compares with the text for the options in force, this text and kOrganized each fail
// under the other's options.
const std::string kOrganizedWithDividers =
    Text({"PRINT 1", "", std::string(DividerLine), "SUB A", "END SUB", "", std::string(DividerLine),
          "SUB B", "END SUB"});

// GoogleTest builds a new fixture for each test, so each has its own scratch directory. That is
// why many tests can reuse names such as p.bas and also claim that a backup does not exist.
class CommandLineEndToEndTest : public ::testing::Test {
 protected:
  ScratchDir dir;
};

TEST_F(CommandLineEndToEndTest, OrganizesEachFileInPlaceAndReports) {
  WriteFile(dir.Path("one.bas"), kSource);
  WriteFile(dir.Path("TWO.BAS"), kSource);
  // A file without procedures is a success, not an error: it is reported, keeps its bytes and gets
  // no backup.
  WriteFile(dir.Path("none.bas"), "PRINT 1\r\n");
  // -v: both lines of every file, as for a single file.
  auto run =
      RunBastidy({"-v", "--dividers", dir.Path("one"), dir.Path("TWO.BAS"), dir.Path("none.bas")});
  EXPECT_EQ(run.status, 0) << run.err;
  // The whole output is compared, so the reports must follow the order of the arguments. The
  // argument "one" has no extension and is reported under the name of the file that was found,
  // one.bas; the backup swaps the extension for BAK.
  EXPECT_EQ(run.out, dir.Path("one.bas") + ": 5 lines and 2 Subs/Functions Found.\n" +
                         dir.Path("one.bas") + ": Done! Original Saved as " + dir.Path("one.BAK") +
                         "\n" + dir.Path("TWO.BAS") + ": 5 lines and 2 Subs/Functions Found.\n" +
                         dir.Path("TWO.BAS") + ": Done! Original Saved as " + dir.Path("TWO.BAK") +
                         "\n" + dir.Path("none.bas") + ": 1 lines and 0 Subs/Functions Found.\n" +
                         dir.Path("none.bas") + ": No SUBs/FUNCTIONs to Organize!\n");
  EXPECT_EQ(ReadFile(dir.Path("one.bas")), kOrganizedWithDividers);
  EXPECT_EQ(ReadFile(dir.Path("one.BAK")), kSource);
  EXPECT_EQ(ReadFile(dir.Path("none.bas")), "PRINT 1\r\n");
  EXPECT_FALSE(Exists(dir.Path("none.BAK")));
}

TEST_F(CommandLineEndToEndTest, AFailingFileDoesNotStopTheOthers) {
  WriteFile(dir.Path("bad.bas"), Text({"X", "FUNCTION F", "F = 1"}));
  WriteFile(dir.Path("good.bas"), kSource);
  // The good file comes last, so it can only be organized if the run went on after both failures.
  auto run = RunBastidy({dir.Path("missing.bas"), dir.Path("bad.bas"), dir.Path("good.bas")});
  // One failure is enough for status 3, even though another file was organized.
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err.find("pgm-ctr"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(dir.Path("missing.bas") + ": error 53: cannot open"), std::string::npos)
      << run.err;
  // The line given is 2, where the FUNCTION opens, and not the end of the file, where its missing
  // end comes to light.
  EXPECT_NE(run.err.find(dir.Path("bad.bas") +
                         ":2: error 62: FUNCTION without END FUNCTION; nothing was changed."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadFile(dir.Path("good.bas")), kOrganized);
  // The failed files must not leave any run files behind in the directory either.
  EXPECT_TRUE(testing::RunFilesIn(dir.Path()).empty());
}

TEST_F(CommandLineEndToEndTest, NameWithoutDotOrganizesItsTwinInAnyCase) {
  // A file with exactly the typed name exists too, and must lose to its twin with the extension.
  // It holds text that is no program, so picking it would show in the output, and its bytes are
  // checked again at the end.
  WriteFile(dir.Path("MAKEFILE"), "all:\n");
  WriteFile(dir.Path("MAKEFILE.BAS"), kSource);
  auto run = RunBastidy({"--stdout", dir.Path("MAKEFILE")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kOrganized);

  run = RunBastidy({dir.Path("MAKEFILE")});
  EXPECT_EQ(run.status, 0) << run.err;
  // Names in the report and of the backup are built from the twin, not from what was typed.
  EXPECT_EQ(run.out, dir.Path("MAKEFILE.BAS") + ": 5 lines and 2 Subs/Functions Found.\n" +
                         dir.Path("MAKEFILE.BAS") + ": Done! Original Saved as " +
                         dir.Path("MAKEFILE.BAK") + "\n");
  EXPECT_EQ(ReadFile(dir.Path("MAKEFILE.BAS")), kOrganized);
  EXPECT_EQ(ReadFile(dir.Path("MAKEFILE.BAK")), kSource);
  EXPECT_EQ(ReadFile(dir.Path("MAKEFILE")), "all:\n");
}

#ifndef _WIN32
// Twins that differ only in letter case need a file system where case counts.
TEST_F(CommandLineEndToEndTest, SeveralTwinsAreNamedAndNothingIsChanged) {
  WriteFile(dir.Path("MAKEFILE.BAS"), kSource);
  // Neither twin is spelled with a lower-case .bas, so no exact match can settle the choice
  // between them.
  WriteFile(dir.Path("MAKEFILE.Bas"), kSource);
  for (const char* mode : {"", "--check"}) {
    std::vector<std::string> arguments{dir.Path("MAKEFILE")};
    // The empty string stands for the run in place, which has no option of its own, so nothing is
    // inserted for it.
    if (*mode) arguments.insert(arguments.begin(), mode);
    auto run = RunBastidy(arguments);
    EXPECT_EQ(run.status, 3) << mode;
    // Calling rfind with position 0 tests for a prefix: the message must be the first thing on
    // standard error. It starts with MAKEFILE.bas, a name that does not exist, and the two
    // candidates follow later in the text.
    EXPECT_EQ(run.err.rfind(dir.Path("MAKEFILE.bas") + ": error 53: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(dir.Path("MAKEFILE.BAS") + " and " + dir.Path("MAKEFILE.Bas")),
              std::string::npos)
        << run.err;
  }
  EXPECT_EQ(ReadFile(dir.Path("MAKEFILE.BAS")), kSource);
  EXPECT_EQ(ReadFile(dir.Path("MAKEFILE.Bas")), kSource);
  EXPECT_FALSE(Exists(dir.Path("MAKEFILE.BAK")));
}
#endif

#ifndef _WIN32
// Pipes and sockets in the file system are POSIX things.
TEST_F(CommandLineEndToEndTest, BadInputIsRefusedWithItsNumber) {
  // Nobody ever writes to this pipe. An ordinary open for reading would wait for a writer and hang
  // the run, so the kind of file has to be found out before reading.
  ASSERT_EQ(::mkfifo(dir.Path("pipe.bas").c_str(), 0600), 0);
  int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // The zeroed structure supplies the null after the path, because std::string::copy does not
  // write one. The strict size check below keeps room for it; socket paths have a small fixed
  // limit, so a long scratch path stops the test there.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketName = dir.Path("sock.bas");
  ASSERT_LT(socketName.size(), sizeof address.sun_path);
  socketName.copy(address.sun_path, socketName.size());
  // Binding alone creates the socket's file, so no listen or accept is needed.
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  WriteFile(dir.Path("long.bas"), "SUB A\r\n" + std::string(40000, 'x') + "\r\nEND SUB\r\n");
  struct Case {
    std::string file;
    std::string report;
    std::string said;
  };
  // The pipe and the socket are refused as a whole, so their reports have no line number, while
  // the long line is reported at its own line.
  for (const Case& c : {Case{"pipe.bas", ": error 75: ", "is a pipe, not a text file"},
                        Case{"sock.bas", ": error 75: ", "is a socket, not a text file"},
                        Case{"long.bas", ":2: error 15: ", "longer than 32750 bytes"}}) {
    for (const char* mode : {"--stdout", "--check"}) {
      auto run = RunBastidy({mode, dir.Path(c.file)});
      EXPECT_EQ(run.status, 3) << c.file;
      EXPECT_EQ(run.err.rfind(dir.Path(c.file) + c.report, 0), 0u) << run.err;
      EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    // The run in place has no option to put in the list of modes, so it is repeated here by
    // itself.
    auto run = RunBastidy({dir.Path(c.file)});
    EXPECT_EQ(run.status, 3) << c.file;
    EXPECT_EQ(run.err.rfind(dir.Path(c.file) + c.report, 0), 0u) << run.err;
  }
  ::close(listening);
}
#endif

// A failure's message ends in a full stop before what to do; an explanation
// that starts with «line N» gives the diagnostic its line.
TEST(FailureOutcomeTest, TakesTheLineOutAndAddsTheAdvice) {
  struct Case {
    std::string message;
    int number;
    std::string line;
  };
  for (const Case& c :
       {Case{"could not put the new text in place (No such file or directory); B.BAS is unchanged",
             kFileNotFound,
             "B.BAS: error 53: could not put the new text in place (No such file or directory); "
             "B.BAS is unchanged. Check the file name."},
        Case{"cannot open: No such file or directory; nothing was changed.", kFileNotFound,
             "B.BAS: error 53: cannot open: No such file or directory; nothing was changed. Check "
             "the file name."},
        Case{"it is a pipe; nothing was changed.", kPathFileAccessError,
             "B.BAS: error 75: it is a pipe; nothing was changed."},
        Case{"line 42: SUB A without END SUB; nothing was changed.", kReadPastEnd,
             "B.BAS:42: error 62: SUB A without END SUB; nothing was changed. Add the missing end "
             "line and run again."},
        Case{"line 3 starts with the bytes of a byte-order mark", kTypeMismatch,
             "B.BAS:3: error 13: line 3 starts with the bytes of a byte-order mark."},
        Case{"line x: not a number", kTypeMismatch, "B.BAS: error 13: line x: not a number."}}) {
    EXPECT_EQ(RunReport::DiagnosticLine(FailureOutcome("B.BAS", c.number, c.message)), c.line);
  }
}

#ifndef _WIN32
// Standard output on a full device: every mode says so and ends with 3.
TEST_F(CommandLineEndToEndTest, AFullStandardOutputIsError61InEveryMode) {
  WriteFile(dir.Path("p.bas"), kSource);
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--diff", dir.Path("p.bas")},
                                             {"--check", dir.Path("p.bas")},
                                             {"--stdout", dir.Path("p.bas")},
                                             {dir.Path("p.bas")},
                                             {"--help"},
                                             {"--version"}}) {
    SCOPED_TRACE(arguments[0]);
    // Writes to /dev/full fail as on a disk without space. The arguments before it are an empty
    // standard input and the user value that the permission test below also starts with when it
    // does not switch user.
    auto run = RunBastidy(arguments, "", static_cast<uid_t>(-1), "/dev/full");
    // The failed write outranks the usual result: --check and --diff would end with 1 for this
    // unorganized file, and --help with 0.
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find(": error 61: cannot write standard output"), std::string::npos)
        << run.err;
    // The second search starts one character after the first match, so finding nothing means the
    // error was reported once. If there were no match at all, npos + 1 wraps to 0 and this would
    // pass, but the check before it has then failed already.
    EXPECT_EQ(run.err.find("error 61", run.err.find("error 61") + 1), std::string::npos)
        << "reported once: " << run.err;
  }
}
#endif

#ifndef _WIN32
TEST_F(CommandLineEndToEndTest, AFileGivenTwiceOrThroughALinkIsOrganizedOnce) {
  WriteFile(dir.Path("p.bas"), kSource);
  // The link's target is relative and is resolved from the link's own directory, so it works
  // wherever the scratch directory lies.
  ASSERT_EQ(::symlink("p.bas", dir.Path("soft.bas").c_str()), 0);
  // A hard link has no target to follow: its path is as real as p.bas. Comparing resolved paths
  // would not find it, only comparing the identity of the files does.
  ASSERT_EQ(::link(dir.Path("p.bas").c_str(), dir.Path("hard.bas").c_str()), 0);
  // Five arguments, one file: the same name twice, both links, and the name without its extension.
  auto run = RunBastidy({"-v", dir.Path("p.bas"), dir.Path("p.bas"), dir.Path("soft.bas"),
                         dir.Path("hard.bas"), dir.Path("p")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir.Path("p.bas")), kOrganized);
  EXPECT_EQ(ReadFile(dir.Path("p.BAK")), kSource);
  // A backup under a link's name would mean the file had been organized through that name too.
  EXPECT_FALSE(Exists(dir.Path("soft.BAK")));
  EXPECT_FALSE(Exists(dir.Path("hard.BAK")));
  // For p.bas this is the note about its second mention, so there the name appears on both sides
  // of the message.
  for (const char* name : {"p.bas", "soft.bas", "hard.bas"}) {
    EXPECT_NE(run.out.find(dir.Path(name) + ": the same file as " + dir.Path("p.bas") +
                           ", organized once"),
              std::string::npos)
        << run.out;
  }
}
#endif

TEST_F(CommandLineEndToEndTest, AFileWhoseBackupNameIsTakenInTheCommandIsRefused) {
  // The procedures are out of order here as well, so this file would be rewritten if it were not
  // refused; an organized one would prove nothing.
  const std::string include = Text({"SUB Z", "END SUB", "SUB Y", "END SUB"});
  WriteFile(dir.Path("P.bas"), kSource);
  WriteFile(dir.Path("P.inc"), include);
  // Both names lead to P.BAK. The first file in the command gets it and is organized; the second
  // is refused before anything of it changes.
  auto run = RunBastidy({dir.Path("P.bas"), dir.Path("P.inc")});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err.rfind(dir.Path("P.inc") + ": error 75: its backup " + dir.Path("P.BAK") +
                              " would replace that of " + dir.Path("P.bas") +
                              "; nothing was changed. Use --backup=append to give each file a "
                              "backup of its own (or --no-backup), and run again.\n",
                          0),
            0u)
      << run.err;
  // Had the second file gone ahead, this backup would hold its text and the original of P.bas
  // would be lost.
  EXPECT_EQ(ReadFile(dir.Path("P.BAK")), kSource);
  EXPECT_EQ(ReadFile(dir.Path("P.inc")), include);
  // A file that failed took no backup name; without backups nothing collides.
  auto again = RunBastidy({"--no-backup", dir.Path("P.bas"), dir.Path("P.inc")});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadFile(dir.Path("P.inc")), OrganizedTextOf(include));
}

TEST_F(CommandLineEndToEndTest, BinaryBytesPassThroughUnchanged) {
  // The s suffix makes a std::string with its full length. As a plain literal the text would end
  // at the \x00 byte and the test would lose most of its input.
  std::string source = "SUB B\r\n\x01\x00\xFF\x80\r\nEND SUB\r\nSUB A\r\nEND SUB\r\n"s;
  WriteFile(dir.Path("bin.bas"), source);
  auto run = RunBastidy({"--stdout", dir.Path("bin.bas")});
  EXPECT_EQ(run.status, 0);
  // The odd bytes travel with SUB B as part of its body. There is no main code here, so the output
  // starts with SUB A itself and not with an empty line.
  EXPECT_EQ(run.out, "SUB A\r\nEND SUB\r\n\r\nSUB B\r\n\x01\x00\xFF\x80\r\nEND SUB\r\n"s);
}

TEST_F(CommandLineEndToEndTest, StdoutChangesNoFileAndReadsStandardInput) {
  WriteFile(dir.Path("p.bas"), kSource);
  auto run = RunBastidy({"--stdout", dir.Path("p.bas")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kOrganized);
  EXPECT_EQ(ReadFile(dir.Path("p.bas")), kSource);
  EXPECT_FALSE(Exists(dir.Path("p.BAK")));

  // The second argument of RunBastidy is what the program reads from standard input, which "-"
  // selects.
  run = RunBastidy({"--stdout", "--dividers", "-"}, kSource);
  EXPECT_EQ(run.out, kOrganizedWithDividers);
  // Without procedures the text passes through byte for byte.
  run = RunBastidy({"--stdout", "-"}, "PRINT 1\r\x1A junk");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "PRINT 1\r\x1A junk");
}

TEST_F(CommandLineEndToEndTest, CheckPassesOnItsOwnOutputOnly) {
  WriteFile(dir.Path("raw.bas"), kSource);
  WriteFile(dir.Path("done.bas"), kOrganized);
  WriteFile(dir.Path("divided.bas"), kOrganizedWithDividers);
  WriteFile(dir.Path("none.bas"), "PRINT 1\r");
  auto run = RunBastidy({"--check", dir.Path("done.bas"), dir.Path("none.bas")});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "");

  // The file with dividers is fully organized, yet fails here because --dividers is not given; the
  // same file passes below with the option.
  run = RunBastidy({"--check", dir.Path("raw.bas"), dir.Path("done.bas"), dir.Path("divided.bas")});
  EXPECT_EQ(run.status, 1);
  // Just the failing files are named, in the order given, and done.bas is passed over in silence.
  EXPECT_EQ(run.out, dir.Path("raw.bas") + ": not organized\n" + dir.Path("divided.bas") +
                         ": not organized\n");
  run = RunBastidy({"--check", "--dividers", dir.Path("divided.bas")});
  EXPECT_EQ(run.status, 0);
  // One empty line more than its organized text is not organized.
  WriteFile(dir.Path("late.bas"),
            Text({"PRINT 1", "", "SUB A", "END SUB", "", "SUB B", "END SUB", ""}));
  EXPECT_EQ(RunBastidy({"--check", dir.Path("late.bas")}).status, 1);
  EXPECT_EQ(ReadFile(dir.Path("raw.bas")), kSource);
}

// --check fails exactly on the files a run in place writes, and a second
// run in place writes none: an organized file keeps its bytes, its time and
// has no backup made.
TEST_F(CommandLineEndToEndTest, CheckAgreesWithInPlaceAndASecondRunWritesNothing) {
  // A spread of line ends and edges: CR alone without a final line end, LF alone, a UTF-8
  // byte-order mark, a \x1A after the last line, and no procedures. The literal with the mark is
  // split in two because the C of CLS is a hex digit and would be read as part of \xBF.
  const std::vector<std::string> sources{kSource,
                                         kOrganized,
                                         "SUB B\rEND SUB\rSUB A\rEND SUB",
                                         "SUB B\nEND SUB\nSUB A\nEND SUB\n",
                                         "\xEF\xBB\xBF"
                                         "CLS\r\n\r\nSUB A\r\nEND SUB\r\n",
                                         "CLS\r\nSUB A\r\nEND SUB\r\n\x1A",
                                         "PRINT 1\r\n"};
  for (size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(::testing::PrintToString(sources[i]));
    const std::string name = dir.Path("f" + std::to_string(i) + ".bas");
    const std::string backup = dir.Path("f" + std::to_string(i) + ".BAK");
    WriteFile(name, sources[i]);
    // The check has to come first, while the file still has its original bytes, or there would be
    // no prediction to compare with the run in place.
    const int checked = RunBastidy({"--check", name}).status;
    EXPECT_EQ(RunBastidy({name}).status, 0);
    // Backups are on by default, so the presence of one shows whether the run wrote the file.
    const bool written = testing::Exists(backup);
    EXPECT_EQ(checked, written ? 1 : 0);
    const std::string once = ReadFile(name);
    ::unlink(backup.c_str());
    // The first backup has been removed by now, so one found after the next run could only have
    // been made by that run.
    EXPECT_EQ(RunBastidy({"--check", name}).status, 0);
    auto again = RunBastidy({name});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(ReadFile(name), once);
    EXPECT_FALSE(testing::Exists(backup));
  }
}

TEST_F(CommandLineEndToEndTest, CheckFollowsTheLineEndsOfUnixFiles) {
  // The empty line and the procedure are where they belong, so this passes only if the organized
  // text is built with the file's own LF and not with CR LF.
  WriteFile(dir.Path("unix.bas"), "X\n\nSUB A\nEND SUB\n");
  EXPECT_EQ(RunBastidy({"--check", dir.Path("unix.bas")}).status, 0);
  // Lone CRs are kept as they are, so a file of them is organized too;
  // procedures out of order are not, whatever their line ends.
  WriteFile(dir.Path("cr.bas"), "X\r\rSUB A\rEND SUB\r");
  EXPECT_EQ(RunBastidy({"--check", dir.Path("cr.bas")}).status, 0);
  // The line ends are mixed, but it is B standing before A that makes this fail.
  WriteFile(dir.Path("mixed.bas"), "X\r\n\r\nSUB B\nEND SUB\rSUB A\rEND SUB\n");
  EXPECT_EQ(RunBastidy({"--check", dir.Path("mixed.bas")}).status, 1);
}

TEST_F(CommandLineEndToEndTest, DiffPrintsUnifiedHunksAndChangesNothing) {
  WriteFile(dir.Path("p.bas"), kSource);
  auto run = RunBastidy({"--diff", dir.Path("p.bas")});
  EXPECT_EQ(run.status, 1);
  // An absolute path is named from the root with slashes, as git names it.
  std::string path = dir.Path("p.bas");
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '\\', '/');
#else
  // Without its leading slash the path joins the a/ and b/ prefixes with a single slash.
  path = path.substr(1);
#endif
  EXPECT_EQ(run.out.rfind("--- a/" + path + "\n+++ b/" + path + "\n@@ -", 0), 0u) << run.out;
  // A moved procedure shows up twice, removed in one place and added in another. The lines keep
  // their CR, so the patch matches the bytes of the file.
  EXPECT_NE(run.out.find("\n-SUB B\r\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n+SUB B\r\n"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile(dir.Path("p.bas")), kSource);

  WriteFile(dir.Path("none.bas"), "PRINT 1\r\n");
  run = RunBastidy({"--diff", dir.Path("none.bas")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
}

TEST_F(CommandLineEndToEndTest, ProceduresInConditionalBlocksAreCountedAndLeftInPlace) {
  // Z and Y inside the block are out of order on purpose. They must stay that way, since sorting
  // them would take them out from under their condition; only B and A are free to move.
  const std::string guarded = Text({"$IF G THEN", "SUB Z", "END SUB", "SUB Y", "END SUB", "$END IF",
                                    "SUB B", "END SUB", "SUB A", "END SUB"});
  WriteFile(dir.Path("g.bas"), guarded);
  WriteFile(dir.Path("one.bi"), Text({"#IFNDEF ONE", "SUB Z", "END SUB", "#ENDIF"}));
  auto run = RunBastidy({"-v", dir.Path("g.bas"), dir.Path("one.bi")});
  EXPECT_EQ(run.status, 0) << run.err;
  // The 2 found are B and A; the two in the block are counted apart. For one.bi the free count is
  // 0, so nothing is organized, and the note switches to the singular.
  EXPECT_EQ(run.out, dir.Path("g.bas") +
                         ": 10 lines and 2 Subs/Functions Found. 2 procedures inside conditional "
                         "blocks left in place.\n" +
                         dir.Path("g.bas") + ": Done! Original Saved as " + dir.Path("g.BAK") +
                         "\n" + dir.Path("one.bi") +
                         ": 4 lines and 0 Subs/Functions Found. 1 procedure inside a conditional "
                         "block left in place.\n" +
                         dir.Path("one.bi") + ": No SUBs/FUNCTIONs to Organize!\n");
  // The whole conditional block is kept in front like main code, and the sorted procedures follow
  // it.
  EXPECT_EQ(ReadFile(dir.Path("g.bas")),
            Text({"$IF G THEN", "SUB Z", "END SUB", "SUB Y", "END SUB", "$END IF", "", "SUB A",
                  "END SUB", "", "SUB B", "END SUB"}));
}

TEST_F(CommandLineEndToEndTest, RefusedFileFailsInEveryModeAndStaysAsItWas) {
  const std::string source = Text({"SUB Alpha", "END SUB", "DEFSTR A-Z", "SUB Beta", "END SUB"});
  WriteFile(dir.Path("d.bas"), source);
  for (const std::string mode : {"", "--stdout", "--check", "--diff"}) {
    std::vector<std::string> arguments{dir.Path("d.bas")};
    if (!mode.empty()) arguments.insert(arguments.begin(), mode);
    auto run = RunBastidy(arguments);
    EXPECT_EQ(run.status, 3) << mode;
    EXPECT_NE(run.err.find(dir.Path("d.bas") +
                           ":3: error 13: DEFSTR A-Z would also apply to SUB Alpha after "
                           "organizing; nothing was changed.\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFile(dir.Path("d.bas")), source);
    EXPECT_FALSE(Exists(dir.Path("d.BAK")));
    // The refusal must leave no run files behind in any mode, and the loop looks after each run so
    // that a later mode cannot hide it.
    EXPECT_TRUE(testing::RunFilesIn(dir.Path()).empty());
  }
  WriteFile(dir.Path("open.bas"), Text({"$IF X THEN", "SUB A", "END SUB"}));
  auto run = RunBastidy({dir.Path("open.bas")});
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find(dir.Path("open.bas") + ":1: error 62: $IF without $END IF; nothing was "
                                                "changed. Add the missing end line and run again."),
            std::string::npos)
      << run.err;
}

TEST_F(CommandLineEndToEndTest, KeepCommentsOutputPassesItsOwnCheck) {
  WriteFile(dir.Path("c.bas"),
            Text({"CLS", "' about B", "SUB B", "END SUB", "' about A", "SUB A", "END SUB"}));
  for (bool dividers : {false, true}) {
    // The arguments are taken by value because the option is put in front of them; the divider
    // setting is read from the loop at each call.
    auto run = [&](std::vector<std::string> arguments) {
      if (dividers) arguments.insert(arguments.begin(), "--dividers");
      return RunBastidy(arguments);
    };
    auto organized = run({"--stdout", "--keep-comments", dir.Path("c.bas")});
    // A hard stop, because the output is about to become the input of the checks below.
    ASSERT_EQ(organized.status, 0) << organized.err;
    WriteFile(dir.Path("out.bas"), organized.out);
    EXPECT_EQ(run({"--check", "--keep-comments", dir.Path("out.bas")}).status, 0);
    // Without the option the comments would stay behind.
    EXPECT_EQ(run({"--check", dir.Path("out.bas")}).status, 1);
  }
  auto organized = RunBastidy({"--stdout", "--keep-comments", dir.Path("c.bas")});
  // Each comment moved with the procedure under it, and the empty line goes above the comment, so
  // the two stay together.
  EXPECT_EQ(organized.out, Text({"CLS", "", "' about A", "SUB A", "END SUB", "", "' about B",
                                 "SUB B", "END SUB"}));
  // Without a FILE it is the full-screen program, which needs a terminal.
  auto fullScreen = RunBastidy({"--keep-comments"});
  // The same status as a usage error, not the 3 of a file that failed.
  EXPECT_EQ(fullScreen.status, 2);
  EXPECT_NE(fullScreen.err.find("the full-screen program needs a terminal"), std::string::npos)
      << fullScreen.err;
}

TEST_F(CommandLineEndToEndTest, NoBackupReplacesOnly) {
  WriteFile(dir.Path("p.bas"), kSource);
  auto run = RunBastidy({"--no-backup", dir.Path("p.bas")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir.Path("p.bas")), kOrganized);
  EXPECT_FALSE(Exists(dir.Path("p.BAK")));
}

TEST_F(CommandLineEndToEndTest, UsageErrorsSayWhatAndWhereToLook) {
  auto run = RunBastidy({"--frobnicate", "x.bas"});
  EXPECT_EQ(run.status, 2);
  // The text is compared whole, so the error must be the sole output there: what is wrong, then
  // where to look.
  EXPECT_EQ(run.err, "bastidy: unknown option --frobnicate\nTry 'bastidy --help'.\n");
  EXPECT_EQ(RunBastidy({"-"}).status, 2);
}

TEST_F(CommandLineEndToEndTest, HelpVersionAndNoArguments) {
  auto help = RunBastidy({"--help"});
  EXPECT_EQ(help.status, 0);
  // The expected text comes from the same function the program is built with, so a change to the
  // help needs no change here. The version below likewise comes from a macro, which must have the
  // same value in both builds.
  EXPECT_EQ(help.out, UsageText());
  auto version = RunBastidy({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("bastidy ") + BASTIDY_VERSION + "\n");
  // Without arguments the full-screen program starts, and without a terminal
  // it says so and how to work without the screen.
  auto bare = RunBastidy({});
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.out, "");
  // The start of the message is fixed and the rest is left open, because the reason for having no
  // terminal may go on differently.
  EXPECT_EQ(bare.err.rfind("bastidy: the full-screen program needs a terminal: no terminal", 0), 0u)
      << bare.err;
  EXPECT_NE(bare.err.find("bastidy [options] FILE..."), std::string::npos) << bare.err;
}

// As root the program runs as the unprivileged user 65534, from a copy that
// user can reach, on files in a scratch directory open to every user.
#ifndef _WIN32
TEST_F(CommandLineEndToEndTest, UnwritableDirectoryAndUnreadableFileAre75) {
  // The directory starts out writable so that p.bas can be created in it; the write permission is
  // taken away afterwards.
  ASSERT_EQ(::mkdir(dir.Path("ro").c_str(), 0755), 0);
  WriteFile(dir.Path("ro/p.bas"), kSource);
  WriteFile(dir.Path("secret.bas"), kSource);
  ASSERT_EQ(::chmod(dir.Path("ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.Path("secret.bas").c_str(), 0), 0);
  uid_t asUser = static_cast<uid_t>(-1);
  // Permission bits do not stop root, so both files would be organized and the test would fail for
  // the wrong reason. Hence the change of user, or a skip where that is impossible.
  if (::geteuid() == 0) {
    // Three outcomes: no value means the user could not be changed, an empty text means the
    // scratch directory can be entered, and any other text is the reason it cannot. The X_OK test
    // matters because a parent directory closed to that user would give errors unrelated to this
    // test.
    std::optional<std::string> reach = RunUnprivileged([&] {
      return ::access(dir.Path().c_str(), X_OK) == 0 ? "" : "cannot enter " + dir.Path();
    });
    if (!reach) GTEST_SKIP() << "root may write any directory, and cannot become user 65534 here";
    if (!reach->empty()) GTEST_SKIP() << "user 65534 " << *reach;
    asUser = kNobody;
  } else if (::access(dir.Path("ro").c_str(), W_OK) == 0) {
    GTEST_SKIP() << "this user may write any directory";
  }
  // Two different causes share number 75: the first file lies in a directory where nothing new can
  // be created, the second cannot even be opened for reading.
  for (const std::string& file : {dir.Path("ro/p.bas"), dir.Path("secret.bas")}) {
    auto run = RunBastidy({file}, "", asUser);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.err.rfind(file + ": error 75: ", 0), 0u) << run.err;
  }
  // Only this file is read back; secret.bas has no permissions left, so an ordinary user running
  // the test could not open it.
  EXPECT_EQ(ReadFile(dir.Path("ro/p.bas")), kSource);
  EXPECT_TRUE(testing::RunFilesIn(dir.Path("ro")).empty());
  EXPECT_TRUE(testing::RunFilesIn(dir.Path()).empty());
}
#endif

}  // namespace
}  // namespace bastidy
