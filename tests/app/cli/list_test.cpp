// --list through the built program: the outline of each file, the totals,
// JSON, and what a file that cannot be organized says; nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "tests/support/organizer_test_support.h"

namespace bastidy {
namespace {

using testing::ReadFile;
using testing::RunBastidy;
using testing::ScratchDir;
using testing::Text;
using testing::WriteFile;

// Writes small BASIC sources, runs the program on them with --list, and compares its exit status
// and output with expected text. The test of option combinations is the exception: it calls
// ParseCommandLine directly and runs nothing. This source serves both the plain text test and the
// JSON test, so adding or moving a line in it shifts the line numbers that both expect.
const std::string kProgram =
    Text({"DECLARE SUB Zeta ()", "CLS", "SUB Zeta ()", "  BEEP", "END SUB", "$IF WIN THEN",
          "SUB Win", "END SUB", "$END IF", "FUNCTION Alpha% (x%)", "  Alpha% = x%", "END FUNCTION",
          "SUB One: BEEP: END SUB"});

// Takes a snapshot of a directory as a set of name and content pairs, so a file added, removed,
// renamed or altered makes two snapshots differ. It doesn't descend, and it reads each entry as a
// file, so it suits a flat directory.
std::set<std::string> FilesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string() + ":" + ReadFile(entry.path()));
  }
  return names;
}

TEST(ListTest, ListsEveryProcedureAndTheTotals) {
  ScratchDir dir;
  WriteFile(dir.Path("prog.bas"), kProgram);
  WriteFile(dir.Path("plain.bas"), Text({"PRINT 1"}));
  const std::set<std::string> before = FilesIn(dir.Path(""));
  const std::string prog = dir.Path("prog.bas");
  // The second file is named without its extension, and plain.bas has to be found from that.
  auto run = RunBastidy({"--list", prog, dir.Path("plain")});
  EXPECT_EQ(run.status, kExitFine) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, prog + ":3: SUB Zeta, 3 lines\n" + prog +
                         ":7: SUB Win, 2 lines, left in place inside a conditional block\n" + prog +
                         ":10: FUNCTION Alpha%, 3 lines\n" + prog +
                         ":13: SUB One, 1 line\n"
                         "4 procedures in 2 files, 1 left in place inside a conditional block.\n");
  EXPECT_EQ(FilesIn(dir.Path("")), before);
  // -q keeps the list and leaves out the totals.
  run = RunBastidy({"--list", "-q", dir.Path("plain.bas")});
  // plain.bas has no procedures, so nothing is left to print once the totals are gone.
  EXPECT_EQ(run.out, "");
}

// The procedures organizing finds: every kind of line end ends a line,
// header lines inside a library declaration block are none, and each form
// ends at its end line.
TEST(ListTest, ListsWhatOrganizingFinds) {
  ScratchDir dir;
  const std::string name = dir.Path("mixed.bas");
  WriteFile(name,
            "DECLARE LIBRARY \"k\"\r\nSUB Alpha (BYVAL x AS LONG)\r\nFUNCTION Beta& ()\n"
            "END DECLARE\r\nFASTPROC Quick\rx = 1\nEND FASTPROC\r\n"
            "CALLBACK FUNCTION Dlg\nEND FUNCTION\rSUB Zeta\r\n\r\rEND SUB\n");
  auto run = RunBastidy({"--list", name});
  EXPECT_EQ(run.status, kExitFine) << run.err;
  EXPECT_EQ(run.out, name + ":5: FASTPROC Quick, 3 lines\n" + name +
                         ":8: CALLBACK FUNCTION Dlg, 2 lines\n" + name +
                         ":10: SUB Zeta, 4 lines\n3 procedures in 1 file.\n");
}

TEST(ListTest, AFileThatCannotBeOrganizedIsListedWithItsReason) {
  struct Case {
    std::string source;
    std::string listed;  // the lines, each after the file's name
  };
  // Procedures are still listed ahead of the reason. An unended one, such as Open, runs to the
  // last line of the file, while SUB B in the unclosed library block is not listed at all.
  const std::vector<Case> cases = {
      {Text({"$IF A THEN", "SUB K", "END SUB"}),
       ":2: SUB K, 2 lines, left in place inside a conditional block\n"
       ": would be refused (error 62): line 1: $IF without $END IF\n"},
      {Text({"SUB B", "END SUB", "DEFSTR A-Z", "SUB A", "END SUB"}),
       ":1: SUB B, 2 lines\n:4: SUB A, 2 lines\n: would be refused (error 13): line 3: DEFSTR A-Z"},
      {Text({"SUB A", "END SUB", "FUNCTION Open", "  PRINT"}),
       ":1: SUB A, 2 lines\n:3: FUNCTION Open, 2 lines\n"
       ": cannot be organized (error 62): line 3: FUNCTION without END FUNCTION\n"},
      {Text({"CALLBACK FUNCTION Dlg", "END FUNCTION", "DECLARE LIBRARY", "SUB B (x)"}),
       ":1: CALLBACK FUNCTION Dlg, 2 lines\n"
       ": would be refused (error 62): line 3: DECLARE LIBRARY without END DECLARE\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string name = dir.Path("bad.bas");
    WriteFile(name, c.source);
    auto run = RunBastidy({"--list", name});
    EXPECT_EQ(run.status, kExitFileFailed) << c.source;
    std::string expected;
    size_t from = 0;
    // Puts the file's name before each line of `listed`, since the scratch path is known only at
    // run time.
    for (size_t end; (end = c.listed.find('\n', from)) != std::string::npos; from = end + 1) {
      expected += name + c.listed.substr(from, end + 1 - from);
    }
    // A last piece without a line end, as in the DEFSTR case, is the beginning of a longer
    // message.
    if (from < c.listed.size()) expected += name + c.listed.substr(from);
    // Compares only as much output as is expected, which leaves the rest of that message and the
    // totals free.
    EXPECT_EQ(run.out.substr(0, expected.size()), expected) << run.out;
    EXPECT_NE(run.out.find("; 1 file cannot be organized.\n"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(name), c.source);
  }
}

TEST(ListTest, JsonIsOneObjectAFile) {
  ScratchDir dir;
  WriteFile(dir.Path("prog.bas"), kProgram);
  WriteFile(dir.Path("bad.bas"), Text({"#IFDEF X", "SUB K", "END SUB"}));
  auto run =
      RunBastidy({"--list", "--output-format=json", dir.Path("prog.bas"), dir.Path("bad.bas")});
  EXPECT_EQ(run.status, kExitFileFailed);
  std::vector<nlohmann::json> objects;
  size_t from = 0;
  // Each output line must parse as JSON by itself, so an object spread over several lines would
  // make parse throw.
  for (size_t end; (end = run.out.find('\n', from)) != std::string::npos; from = end + 1) {
    objects.push_back(nlohmann::json::parse(run.out.substr(from, end - from)));
  }
  // Stops the test here if the count is wrong, because the checks below index both objects.
  ASSERT_EQ(objects.size(), 2u) << run.out;
  EXPECT_EQ(objects[0]["path"], dir.Path("prog.bas"));
  EXPECT_EQ(objects[0]["lines"], 13);
  ASSERT_EQ(objects[0]["procedures"].size(), 4u);
  // Compares the whole object: the order of the keys doesn't matter, but an extra or absent key
  // fails.
  EXPECT_EQ(objects[0]["procedures"][1],
            nlohmann::json::parse(R"({"line":7,"endLine":8,"kind":"SUB","name":"Win",)"
                                  R"("lines":2,"keptInPlace":true})"));
  EXPECT_FALSE(objects[0].contains("problem"));
  EXPECT_EQ(objects[1]["problem"],
            nlohmann::json::parse(R"({"error":62,"refusal":true,"line":1,)"
                                  R"("message":"line 1: #IFDEF without #ENDIF"})"));
}

TEST(ListTest, WalksTreesAndReadsTheirSettingsAsCheckDoes) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.Path("src/vendor"));
  WriteFile(dir.Path("src/a.bas"), Text({"SUB A", "END SUB"}));
  WriteFile(dir.Path("src/vendor/v.bas"), Text({"SUB V", "END SUB"}));
  WriteFile(dir.Path("src/b.inc"), Text({"FUNCTION B", "END FUNCTION"}));
  WriteFile(dir.Path("src/.bastidy.toml"), "exclude = [\"vendor\"]\n");
  // The two exclusions come from different places and must both hold: the settings file in src
  // drops vendor, and the option drops b.inc. Only a.bas remains.
  auto run = RunBastidy({"--list", "--exclude", "*.inc", dir.Path("src")});
  EXPECT_EQ(run.status, kExitFine) << run.err;
  EXPECT_NE(run.out.find("a.bas:1: SUB A, 2 lines\n"), std::string::npos) << run.out;
  // A name in the list is followed by a comma, so "V," would appear if v.bas had been read.
  EXPECT_EQ(run.out.find("V,"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("FUNCTION B"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 procedure in 1 file.\n"), std::string::npos) << run.out;

  // A configuration file that cannot be used is a usage error; a file that
  // is not there fails, and the others are still listed.
  WriteFile(dir.Path("src/.bastidy.toml"), "divider = true\n");
  EXPECT_EQ(RunBastidy({"--list", dir.Path("src")}).status, kExitUsage);
  // Emptied so that the settings no longer stop the run, and the status below comes from the
  // missing file alone.
  WriteFile(dir.Path("src/.bastidy.toml"), "");
  run = RunBastidy({"--list", dir.Path("src/missing.bas"), dir.Path("src/a.bas")});
  EXPECT_EQ(run.status, kExitFileFailed);
  EXPECT_NE(run.err.find("missing.bas: error 53: "), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("a.bas:1: SUB A"), std::string::npos) << run.out;
}

TEST(ListTest, ReadsStandardInput) {
  // The second argument is the text given on standard input. The "-" asks for it to be read, and
  // --stdin-filename supplies the name the list prints.
  auto run =
      RunBastidy({"--list", "--stdin-filename", "in.bas", "-"}, Text({"SUB B", "END SUB"}, "\n"));
  EXPECT_EQ(run.status, kExitFine) << run.err;
  EXPECT_EQ(run.out, "in.bas:1: SUB B, 2 lines\n1 procedure in 1 file.\n");
}

TEST(ListTest, OptionsThatDoNotGoTogether) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--list", "--check", "a.bas"},
                                             {"--lsp", "--list"},
                                             {"--lsp", "a.bas"},
                                             {"--list", "--output-format=xml", "a.bas"}}) {
    CommandLine command = ParseCommandLine(arguments);
    // Each list has at least two arguments, so the second can label a failure.
    EXPECT_NE(command.usageError, "") << arguments[1];
  }
  // The accepted counterparts: the format given as a separate argument instead of after "=", and
  // --lsp beside an option instead of a file name.
  CommandLine command = ParseCommandLine({"--list", "--output-format", "json", "a.bas"});
  EXPECT_EQ(command.usageError, "");
  EXPECT_EQ(command.mode, CommandMode::kList);
  EXPECT_EQ(command.outputFormat, OutputFormat::kJson);
  command = ParseCommandLine({"--lsp", "--dividers"});
  EXPECT_EQ(command.usageError, "");
  EXPECT_TRUE(command.lsp);
}

}  // namespace
}  // namespace bastidy
