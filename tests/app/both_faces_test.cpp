// The same files through the full-screen job and the command line: both
// refuse, count, report and change the files alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "app/fullscreen/interactive.h"
#include "app/fullscreen/main_driver.h"
#include "engine/job/file_names.h"
#include "engine/job/organize.h"
#include "platform/keys.h"
#include "platform/video_memory.h"
#include "tests/support/memory_console.h"
#include "tests/support/organizer_test_support.h"
#include "tests/support/program_state.h"
#include "text/errors.h"

namespace bastidy {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::ReadFile;
using testing::RunBastidy;
using testing::ScratchDir;
using testing::Text;
using testing::WriteFile;

struct FacesCase {
  const char* label;
  std::string name;  // the one file in the directory
  std::string text;
  JobStatus status;  // how both faces end the job
};

// Every file of a directory with its bytes.
std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  return files;
}

// What the full-screen job showed: the screen under its last message box,
// or the error report that ended the program.
struct ScreenReport {
  std::optional<ScreenSnapshot> message;
  std::optional<BasicError> error;
  std::string errorReport;
};

ScreenReport RunScreenFace(const std::string& dir, JobStatus status) {
  ScopedMemoryConsole console;
  console->SetMouseAvailable(false);  // the chooser's list order is then keyboard-only
  fs::path back = fs::current_path();
  fs::current_path(dir);
  ScreenReport report;
  StartUp();
  // "..", then the file: Down and Enter choose it; Tab and Enter answer No.
  console->Settle().Extended(kScanDown).Key("\r");
  console->Settle().Key("\t").Key("\r");
  console->Settle().Snapshot().Key("\r");
  if (status == JobStatus::kOrganized) console->Settle().Key("\x1b");  // the viewer
  console->Settle().Key("\x1b");                                       // the chooser
  try {
    RunJobs();
  } catch (const BasicError& error) {
    report.error = error;
    report.errorReport = ErrorReportText(error);
  }
  if (!console->Snapshots().empty()) report.message = console->Snapshots().front();
  fs::current_path(back);
  ResetProgramState();
  return report;
}

ProgramRun RunCommandFace(const std::string& dir, const std::string& name) {
  fs::path back = fs::current_path();
  fs::current_path(dir);
  ProgramRun run = RunBastidy({name});
  fs::current_path(back);
  return run;
}

class BothFacesTest : public ::testing::TestWithParam<FacesCase> {};

TEST_P(BothFacesTest, RefuseCountReportAndChangeAlike) {
  const FacesCase& c = GetParam();
  ScratchDir screenDir;
  ScratchDir commandDir;
  WriteFile(screenDir.Path(c.name), c.text);
  WriteFile(commandDir.Path(c.name), c.text);

  ScreenReport screen = RunScreenFace(screenDir.Path(), c.status);
  ProgramRun command = RunCommandFace(commandDir.Path(), c.name);

  EXPECT_EQ(Contents(screenDir.Path()), Contents(commandDir.Path()));

  // The command line prints "NAME: <summary>" once the scan has counted.
  const std::string prefix = c.name + ":";
  std::string summary;
  if (command.out.starts_with(prefix) && command.out.find("Found.") != std::string::npos) {
    summary = command.out.substr(prefix.size(), command.out.find('\n') - prefix.size());
  }
  const bool counted =
      c.status == JobStatus::kOrganized || c.status == JobStatus::kNothingToOrganize;
  EXPECT_EQ(!summary.empty(), counted) << command.out;

  if (c.status == JobStatus::kFailed) {
    ASSERT_TRUE(screen.error) << "the error ends the full-screen program";
    EXPECT_EQ(command.status, 3);
    // The same error number and the same explanation: the screen's report
    // «Error N at pgm-ctr: M» and «NAME: line L: explanation», the command
    // line's «NAME:L: error N: explanation».
    ASSERT_TRUE(screen.errorReport.starts_with("Error ")) << screen.errorReport;
    const std::string number = screen.errorReport.substr(6, screen.errorReport.find(' ', 6) - 6);
    std::string explained = screen.errorReport.substr(screen.errorReport.find('\n') + 1);
    explained = explained.substr(0, explained.find('\n'));
    const std::string linePart = c.name + ": line ";
    ASSERT_TRUE(explained.starts_with(linePart)) << explained;
    const size_t lineEnd = explained.find(':', linePart.size());
    const std::string expected = c.name + ":" +
                                 explained.substr(linePart.size(), lineEnd - linePart.size()) +
                                 ": error " + number + ":" + explained.substr(lineEnd + 1);
    EXPECT_TRUE(command.err.starts_with(expected)) << "screen:\n"
                                                   << screen.errorReport << "command line:\n"
                                                   << command.err;
    EXPECT_EQ(command.err.find("pgm-ctr"), std::string::npos) << command.err;
    return;
  }
  ASSERT_FALSE(screen.error) << screen.error->what();
  ASSERT_TRUE(screen.message);
  const ScreenSnapshot& shot = *screen.message;
  if (counted) {
    EXPECT_TRUE(shot.Shows(summary)) << summary;
  } else {
    EXPECT_FALSE(shot.Shows("Done Checking")) << "refused before it is read";
  }

  switch (c.status) {
    case JobStatus::kRefused:
      EXPECT_TRUE(shot.Shows("Refused: " + c.name + " cannot be organized!"));
      EXPECT_EQ(command.status, 3);
      EXPECT_NE(command.err.find(c.name + ": error 75: "), std::string::npos) << command.err;
      EXPECT_EQ(command.out, "");
      break;
    case JobStatus::kNothingToOrganize:
    case JobStatus::kOrganized: {
      EXPECT_EQ(command.status, 0) << command.err;
      // The second line is the message the full-screen job shows in its box.
      std::string second = command.out.substr(command.out.find('\n') + 1);
      ASSERT_TRUE(second.starts_with(c.name + ": ")) << command.out;
      std::string message = second.substr(c.name.size() + 2, second.find('\n') - c.name.size() - 2);
      EXPECT_TRUE(shot.Shows(message)) << message;
      EXPECT_EQ(message, c.status == JobStatus::kOrganized
                             ? "Done! Original Saved as " + BackupNameOf(c.name)
                             : std::string(NothingToOrganizeText));
      break;
    }
    default:
      FAIL() << "no such case";
  }
}

const std::string kProcedures = Text({"CLS", "SUB Zeta", "  BEEP", "END SUB", "FUNCTION Alpha%",
                                      "  Alpha% = 1", "END FUNCTION", "PRINT 1"});
const std::string kNoProcedures = Text({"PRINT 1", "", "END"});

INSTANTIATE_TEST_SUITE_P(
    Files, BothFacesTest,
    ::testing::Values(
        FacesCase{"Organized", "PROG.BAS", kProcedures, JobStatus::kOrganized},
        FacesCase{"UnixLineEnds", "unix.bas", Text({"SUB B", "END SUB", "SUB A", "END SUB"}, "\n"),
                  JobStatus::kOrganized},
        FacesCase{"NothingToOrganize", "NOTES.BAS", kNoProcedures, JobStatus::kNothingToOrganize},
        FacesCase{"OwnBackup", "P.BAK", kProcedures, JobStatus::kRefused},
        FacesCase{"OwnBackupWithoutProcedures", "Q.BAK", kNoProcedures, JobStatus::kRefused},
        FacesCase{"WorkFile", "temp-1-abcdef.$$$", kProcedures, JobStatus::kRefused},
        FacesCase{"ProcedureWithoutEnd", "OPEN.BAS", Text({"A", "SUB Open", "x"}),
                  JobStatus::kFailed}),
    [](const ::testing::TestParamInfo<FacesCase>& info) { return std::string(info.param.label); });

// A source whose meaning organizing would change is refused by both faces
// alike, with the same reason, and neither writes anything.
TEST(BothFacesRefusalTest, RefuseWhatWouldChangeTheProgramAlike) {
  struct Case {
    std::string text;
    std::string reason;  // as the screen shows its first part
    int error;
  };
  const Case cases[] = {
      {Text({"SUB Zeta", "END SUB", "OPTION BASE 1", "SUB Alpha", "END SUB"}),
       "line 3: OPTION BASE 1 would also apply to SUB Zeta", 13},
      {Text({"READ a", "SUB Zeta", "DATA 1", "END SUB", "SUB Alpha", "DATA 2", "END SUB"}),
       "line 6: DATA in SUB Alpha would be read before", 13},
      {Text({"DECLARE LIBRARY", "SUB Beep", "SUB Alpha", "END SUB"}),
       "line 1: DECLARE LIBRARY without END DECLARE", 62},
  };
  for (const Case& c : cases) {
    ScratchDir screenDir;
    ScratchDir commandDir;
    WriteFile(screenDir.Path("R.BAS"), c.text);
    WriteFile(commandDir.Path("R.BAS"), c.text);
    ScreenReport screen = RunScreenFace(screenDir.Path(), JobStatus::kRefused);
    ProgramRun command = RunCommandFace(commandDir.Path(), "R.BAS");
    ASSERT_FALSE(screen.error) << screen.error->what();
    ASSERT_TRUE(screen.message);
    EXPECT_TRUE(screen.message->Shows("Refused: R.BAS cannot be organized!")) << c.reason;
    EXPECT_TRUE(screen.message->Shows(c.reason)) << c.reason;
    EXPECT_EQ(command.status, 3);
    EXPECT_NE(command.err.find(testing::CommandLineDiagnostic("R.BAS", c.error, c.reason)),
              std::string::npos)
        << command.err;
    EXPECT_EQ(Contents(screenDir.Path()), (std::map<std::string, std::string>{{"R.BAS", c.text}}));
    EXPECT_EQ(Contents(commandDir.Path()), Contents(screenDir.Path()));
  }
}

}  // namespace
}  // namespace bastidy
