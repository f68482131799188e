// The run report's formats at their edges: names and messages that need
// escaping in JSON and in GitHub's workflow commands (control bytes are
// ShownName's \xHH already), and the counts line.
#include "app/cli/run_report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace bastidy {
namespace {

FileOutcome Failure(const std::string& path, int line, const std::string& message) {
  FileOutcome outcome;
  outcome.kind = FileOutcome::Kind::kFailed;
  outcome.path = path;
  outcome.line = line;
  outcome.error = 62;
  outcome.message = message;
  return outcome;
}

CommandLine Command(OutputFormat format, CommandMode mode = CommandMode::kInPlace) {
  CommandLine command;
  command.outputFormat = format;
  command.mode = mode;
  return command;
}

TEST(RunReportTest, JsonStringsEscapeQuotesBackslashesAndControlBytes) {
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString("tab\there\nnew\x01"), "\"tab\\u0009here\\u000anew\\u0001\"");
  EXPECT_EQ(JsonString("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
  // DEL and the C1 controls are escaped too, and a byte that is no UTF-8
  // (a lone continuation, a cut or overlong sequence, a surrogate) becomes
  // the replacement character, so the line stays valid JSON.
  EXPECT_EQ(JsonString("x\x7f\xc2\x9b[2J"), "\"x\\u007f\\u009b[2J\"");
  EXPECT_EQ(JsonString("a\x80" "b\xc3"), "\"a\\ufffdb\\ufffd\"");
  EXPECT_EQ(JsonString("\xc0\xaf\xed\xa0\x80"), "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\"");
  EXPECT_EQ(JsonString("\xf0\x9f\x98\x80"), "\"\xf0\x9f\x98\x80\"");
}

TEST(RunReportTest, GithubCommandsEscapeTheirPropertiesAndMessage) {
  RunReport report(Command(OutputFormat::kGithub), 2);
  std::ostringstream out;
  std::ostringstream err;
  report.Add(Failure("odd,name:1.bas", 7, "100% wrong\r\nsecond line"), out, err);
  EXPECT_EQ(out.str(),
            "::error file=odd%2Cname%3A1.bas,line=7::error 62: 100%25 wrong\\x0d\\x0asecond "
            "line\n");
  EXPECT_EQ(err.str(), "");
}

TEST(RunReportTest, CountsNameOnlyWhatHappenedOneFileOrMany) {
  struct Case {
    CommandMode mode;
    std::vector<FileOutcome::Kind> kinds;
    std::string line;
  };
  using Kind = FileOutcome::Kind;
  for (const Case& c : {Case{CommandMode::kInPlace, {Kind::kOrganized}, "1 file organized"},
                        Case{CommandMode::kInPlace,
                             {Kind::kUnchanged, Kind::kUnchanged, Kind::kFailed},
                             "2 files left unchanged, 1 failed"},
                        Case{CommandMode::kInPlace,
                             {Kind::kOrganized, Kind::kOrganized, Kind::kRefused, Kind::kUnchanged},
                             "2 files organized, 1 left unchanged, 1 refused"},
                        Case{CommandMode::kCheck,
                             {Kind::kWouldOrganize, Kind::kUnchanged},
                             "1 file would be organized, 1 would be left unchanged"}}) {
    RunReport report(Command(OutputFormat::kText, c.mode), c.kinds.size());
    std::ostringstream out;
    std::ostringstream err;
    for (Kind kind : c.kinds) {
      FileOutcome outcome;
      outcome.kind = kind;
      outcome.path = "f.bas";
      report.Add(outcome, out, err);
    }
    EXPECT_EQ(report.CountsLine(), c.line);
  }
}

}  // namespace
}  // namespace bastidy
