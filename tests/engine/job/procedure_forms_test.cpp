// The procedure forms beyond SUB and FUNCTION (FASTPROC, CALLBACK FUNCTION,
// THREAD FUNCTION) are moved and sorted like them, and the SUB and FUNCTION
// lines of a library declaration block are no procedures at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

std::string Organized(const std::vector<std::string>& lines) {
  Outcome outcome = Organize(Text(lines));
  EXPECT_EQ(outcome.error, 0) << outcome.explanation;
  return outcome.text;
}

TEST(ProcedureFormsTest, PowerBasicFormsSortByTheTextAfterTheirWholeKeyword) {
  // FASTPROC ends at END FASTPROC, the other two at END FUNCTION; the key of
  // "CALLBACK FUNCTION Beta" is "beta", not "function beta".
  const std::vector<std::string> source{"#COMPILE EXE",
                                        "FASTPROC Zulu",
                                        "  x = 1",
                                        "END FASTPROC",
                                        "CALLBACK FUNCTION Beta",
                                        "  FUNCTION = 1",
                                        "END FUNCTION",
                                        "Thread Function Delta (BYVAL p AS LONG) AS LONG",
                                        "END FUNCTION",
                                        "SUB Charlie",
                                        "END SUB",
                                        "FUNCTION PBMAIN",
                                        "END FUNCTION"};
  EXPECT_EQ(Organized(source), Text({"#COMPILE EXE", "", "CALLBACK FUNCTION Beta", "  FUNCTION = 1",
                                     "END FUNCTION", "", "SUB Charlie", "END SUB", "",
                                     "Thread Function Delta (BYVAL p AS LONG) AS LONG",
                                     "END FUNCTION", "", "FUNCTION PBMAIN", "END FUNCTION", "",
                                     "FASTPROC Zulu", "  x = 1", "END FASTPROC"}));
  ScratchDir dir;
  WriteFile(dir.Path("s.bas"), Text(source));
  EXPECT_EQ(ScanSource(dir.Path("s.bas")).procedureCount, 5);
}

TEST(ProcedureFormsTest, MissingEndNamesTheFormsOwnEndText) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"FASTPROC Quick", "x"}, "line 1: FASTPROC without END FASTPROC"},
      {{"x", "CALLBACK FUNCTION Dlg", "x"}, "line 2: CALLBACK FUNCTION without END FUNCTION"},
      {{"thread function W", "x"}, "line 1: THREAD FUNCTION without END FUNCTION"},
  };
  for (const auto& [source, explanation] : cases) {
    Outcome outcome = Organize(Text(source));
    EXPECT_EQ(outcome.error, kReadPastEnd) << explanation;
    EXPECT_EQ(outcome.explanation, explanation);
    EXPECT_EQ(outcome.text, "");
  }
}

}  // namespace
}  // namespace bastidy
