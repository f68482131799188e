// The report the full-screen program leaves on the normal screen when an
// error ends it: there a name's bytes are no glyphs but the terminal's.
#include <gtest/gtest.h>

#include <string>

#include "app/fullscreen/interactive.h"
#include "app/fullscreen/main_driver.h"
#include "tests/support/program_state.h"

namespace bastidy {
namespace {

TEST(ErrorReportTextTest, NamesInTheReportAreEscaped) {
  SourceName = "x\x1b]0;pwned\x07.bas";
  const std::string report = ErrorReportText(
      BasicError(kPathFileAccessError, 42, "cannot create the work file d\x1b[2J/temp-1.$$$"));
  ResetProgramState();
  EXPECT_EQ(report,
            "Error 75 at pgm-ctr: 42\nx\\x1b]0;pwned\\x07.bas: cannot create the work file "
            "d\\x1b[2J/temp-1.$$$; nothing was changed.\n");
}

}  // namespace
}  // namespace bastidy
