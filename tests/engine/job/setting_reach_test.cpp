// Library declaration blocks stay whole in the main section; OPTION BASE,
// $CHECKING, $LET and $SEGMENT keep their reach and DATA its order, or the
// file is refused in every mode, nothing written, with a message that says
// what would change and gives no advice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/job/organize.h"
#include "engine/scan/scan.h"
#include "tests/support/organizer_test_support.h"
#include "text/errors.h"

namespace bastidy {
namespace {

using testing::Organize;
using testing::Outcome;
using testing::ScratchDir;
using testing::Text;
using testing::WriteFile;

using Lines = std::vector<std::string>;

std::string Organized(const Lines& lines) {
  Outcome outcome = Organize(Text(lines));
  EXPECT_EQ(outcome.error, 0) << outcome.explanation;
  return outcome.text;
}

// --- Library declaration blocks ---------------------------------------------

TEST(DeclarationBlockTest, UnindentedBlockStaysWholeAndItsLinesAreNoProcedures) {
  // Taken for procedures, «SUB Beep» would run to the END FUNCTION of
  // Gamma& and swallow the code between.
  const Lines block{"DECLARE LIBRARY \"kernel32\"", "SUB Beep (BYVAL f AS LONG)",
                    "FUNCTION GetTickCount& ()", "END DECLARE"};
  Lines source{"CLS", "SUB Zeta", "END SUB"};
  source.insert(source.end(), block.begin(), block.end());
  source.insert(source.end(), {"PRINT GetTickCount&", "FUNCTION Gamma&", "END FUNCTION"});
  Lines expected{"CLS"};
  expected.insert(expected.end(), block.begin(), block.end());
  expected.insert(expected.end(), {"PRINT GetTickCount&", "", "FUNCTION Gamma&", "END FUNCTION", "",
                                   "SUB Zeta", "END SUB"});
  EXPECT_EQ(Organized(source), Text(expected));
  ScratchDir dir;
  WriteFile(dir.Path("s.bas"), Text(source));
  EXPECT_EQ(ScanSource(dir.Path("s.bas")).procedureCount, 2);
}

TEST(DeclarationBlockTest, EveryKindOfBlockIsMainSectionText) {
  for (const std::string opening :
       {"DECLARE DYNAMIC LIBRARY \"user32\"", "declare customtype library",
        "  Declare Static Library \"m\"", "10 DECLARE LIBRARY"}) {
    const Lines source{"SUB Zeta",       "END SUB",   opening,  "SUB MessageBeep (BYVAL t AS LONG)",
                       "  end  declare", "SUB Alpha", "END SUB"};
    EXPECT_EQ(Organized(source),
              Text({opening, "SUB MessageBeep (BYVAL t AS LONG)", "  end  declare", "", "SUB Alpha",
                    "END SUB", "", "SUB Zeta", "END SUB"}))
        << opening;
  }
}

TEST(DeclarationBlockTest, UnclosedBlockIsRefusedNamingItsOpeningLine) {
  const std::pair<Lines, std::string> cases[] = {
      {{"CLS", "DECLARE LIBRARY \"x\"", "SUB Beep", "SUB Alpha", "END SUB"},
       "line 2: DECLARE LIBRARY without END DECLARE"},
      {{"SUB Alpha", "END SUB", "declare dynamic library \"y\"", "FUNCTION F& ()"},
       "line 3: DECLARE DYNAMIC LIBRARY without END DECLARE"},
  };
  for (const auto& [source, explanation] : cases) {
    Outcome outcome = Organize(Text(source));
    EXPECT_EQ(outcome.error, kReadPastEnd);
    EXPECT_TRUE(outcome.refusal);
    EXPECT_EQ(outcome.explanation, explanation);
    EXPECT_EQ(outcome.text, "");
  }
}

// --- Settings that act on the lines below them ------------------------------

struct RefusalCase {
  const char* label;
  Lines source;
  std::string explanation;
};

// The refusals of this file, each a hand-made fixture. Every message says
// what would change and stops there: moving the statement above the first
// procedure, the old advice, would hand it to the procedures above it too.
const RefusalCase kRefusals[] = {
    {"OptionBaseBetweenProcedures",
     {"SUB Zeta", "  DIM a(5)", "END SUB", "OPTION BASE 1", "SUB Alpha", "  DIM b(5)", "END SUB"},
     "line 4: OPTION BASE 1 would also apply to SUB Zeta after organizing"},
    {"OptionBaseInABody",
     {"SUB Beta", "  OPTION BASE 1", "END SUB", "SUB Alpha", "  DIM b(5)", "END SUB"},
     "line 2: OPTION BASE 1 would no longer apply to SUB Alpha after organizing"},
    {"CheckingSpanningAProcedure",
     {"$CHECKING:OFF", "SUB Zeta", "END SUB", "$CHECKING:ON", "SUB Alpha", "END SUB"},
     "line 4: $CHECKING:ON would also apply to SUB Zeta after organizing"},
    {"LetBeforeABodyHoldingIf",
     {"SUB Zeta", "$IF DEBUG THEN", "  PRINT 1", "$END IF", "END SUB", "$LET DEBUG = 1",
      "SUB Alpha", "END SUB"},
     "line 6: $LET DEBUG = 1 would also apply to SUB Zeta after organizing"},
    {"LetLostByAKeptProcedure",
     {"SUB Zeta", "$LET WIN = 1", "END SUB", "$IF A THEN", "SUB Kept", "  $IF WIN THEN",
      "  $END IF", "END SUB", "$END IF"},
     "line 2: $LET WIN = 1 would no longer apply to SUB Kept after organizing"},
    {"SegmentBetweenProcedures",
     {"SUB Zeta", "END SUB", "$SEGMENT", "SUB Alpha", "END SUB"},
     "line 3: $SEGMENT would also apply to SUB Zeta after organizing"},
    {"DataInTwoProceduresOutOfOrder",
     {"READ a, b", "SUB Zeta", "  DATA 1", "END SUB", "SUB Alpha", "  DATA 2", "END SUB"},
     "line 6: DATA in SUB Alpha would be read before the DATA at line 3 after organizing"},
    {"DataInTheMainSectionBelowAProcedure",
     {"SUB Alpha", "  DATA 1", "END SUB", "100 DATA 2"},
     "line 4: DATA would be read before the DATA at line 2 after organizing"},
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.label;
}

class SettingRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SettingRefusalTest, RefusesSayingWhatWouldChangeInEveryMode) {
  const RefusalCase& c = GetParam();
  testing::ExpectMeaningChangeRefused(Text(c.source), c.explanation);
  // In place, the file and its directory stay as they were.
  ScratchDir dir;
  WriteFile(dir.Path("s.bas"), Text(c.source));
  JobResult result = OrganizeInPlace(dir.Path("s.bas"), OrganizeOptions{});
  EXPECT_EQ(result.status, JobStatus::kRefused);
  EXPECT_NE(result.message.find(c.explanation), std::string::npos) << result.message;
  EXPECT_EQ(testing::ReadFile(dir.Path("s.bas")), Text(c.source));
  EXPECT_FALSE(testing::Exists(dir.Path("s.BAK")));
  EXPECT_TRUE(testing::RunFilesIn(dir.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SettingRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.label);
                         });

TEST(SettingReachTest, SettingsThatReachTheSameProceduresOrganizeAsUsual) {
  struct Case {
    Lines source;
    Lines organized;
  };
  const Case cases[] = {
      // Above every procedure, a setting reaches them all either way.
      {{"OPTION BASE 1", "$CHECKING:OFF", "$LET X = 1", "SUB Zeta", "END SUB", "SUB Alpha",
        "END SUB"},
       {"OPTION BASE 1", "$CHECKING:OFF", "$LET X = 1", "", "SUB Alpha", "END SUB", "", "SUB Zeta",
        "END SUB"}},
      // Turned off and on again inside one body, checking is on for the
      // others wherever they stand.
      {{"SUB Zeta", "$CHECKING:OFF", "  x = a(1)", "$CHECKING:ON", "END SUB", "SUB Alpha",
        "END SUB"},
       {"SUB Alpha", "END SUB", "", "SUB Zeta", "$CHECKING:OFF", "  x = a(1)", "$CHECKING:ON",
        "END SUB"}},
      // A $LET counts only where a body asks with $IF.
      {{"SUB Zeta", "END SUB", "$LET X = 1", "SUB Alpha", "END SUB"},
       {"$LET X = 1", "", "SUB Alpha", "END SUB", "", "SUB Zeta", "END SUB"}},
      {{"SUB Zeta", "END SUB", "$LET X = 1", "SUB Alpha", "$IF X THEN", "$END IF", "END SUB"},
       {"$LET X = 1", "", "SUB Alpha", "$IF X THEN", "$END IF", "END SUB", "", "SUB Zeta",
        "END SUB"}},
      // OPTION BASE 0 is what holds anyway.
      {{"SUB Zeta", "END SUB", "OPTION BASE 0", "SUB Alpha", "END SUB"},
       {"OPTION BASE 0", "", "SUB Alpha", "END SUB", "", "SUB Zeta", "END SUB"}},
      // DATA only above the procedures, or in procedures already in order.
      {{"DATA 1", "SUB Zeta", "END SUB", "SUB Alpha", "END SUB"},
       {"DATA 1", "", "SUB Alpha", "END SUB", "", "SUB Zeta", "END SUB"}},
      {{"DATA 0", "SUB Alpha", "  DATA 1", "END SUB", "SUB Zeta", "  DATA 2", "END SUB"},
       {"DATA 0", "", "SUB Alpha", "  DATA 1", "END SUB", "", "SUB Zeta", "  DATA 2", "END SUB"}},
      {{"SUB Zeta", "END SUB", "SUB Beta", "  DATA 1", "END SUB", "SUB Alpha", "END SUB"},
       {"SUB Alpha", "END SUB", "", "SUB Beta", "  DATA 1", "END SUB", "", "SUB Zeta", "END SUB"}},
      // Names that only look like the statements.
      {{"SUB Zeta", "END SUB", "data = 5: Option = 2", "SUB Alpha", "END SUB"},
       {"data = 5: Option = 2", "", "SUB Alpha", "END SUB", "", "SUB Zeta", "END SUB"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Organized(c.source), Text(c.organized)) << c.source[2];
}

// Every command-line mode shares the job: each refuses, and none writes.
TEST(SettingReachTest, EveryCommandLineModeRefusesAndWritesNothing) {
  for (const RefusalCase& c : kRefusals) {
    for (const std::string mode : {"", "--stdout", "--check", "--diff"}) {
      ScratchDir dir;
      WriteFile(dir.Path("r.bas"), Text(c.source));
      std::vector<std::string> arguments{dir.Path("r.bas")};
      if (!mode.empty()) arguments.insert(arguments.begin(), mode);
      const testing::ProgramRun run = testing::RunBastidy(arguments);
      EXPECT_EQ(run.status, 3) << c.label << " " << mode;
      EXPECT_NE(run.err.find(testing::CommandLineDiagnostic(dir.Path("r.bas"), kTypeMismatch,
                                                            c.explanation) +
                             "; nothing was changed."),
                std::string::npos)
          << run.err;
      EXPECT_EQ(run.out.find("SUB Alpha\r\nEND SUB"), std::string::npos) << run.out;
      EXPECT_EQ(testing::ReadFile(dir.Path("r.bas")), Text(c.source));
      EXPECT_FALSE(testing::Exists(dir.Path("r.BAK")));
      EXPECT_TRUE(testing::RunFilesIn(dir.Path()).empty());
    }
  }
}

}  // namespace
}  // namespace bastidy
