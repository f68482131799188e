/*
 * Calls the reset function of one module after another, then clears the error flag by direct
 * assignment.
 */
#include "tests/support/program_state.h"

#include "app/fullscreen/main_driver.h"
#include "engine/job/work_file.h"
#include "platform/video_memory.h"
#include "text/errors.h"
#include "text/system_calls.h"
#include "ui/console/console.h"
#include "ui/mouse/mouse.h"
#include "ui/screen/screen.h"

namespace bastidy {

void ResetProgramState() {
  ResetDisplay();
  ResetConsole();
  ResetScreenState();
  ResetMouseState();
  ResetDriverState();
  ResetSystemCalls();
  ResetLeftoverCleanup();
  // A test that leaves this true would otherwise pass it on to the next test in the same process.
  IgnoreErrors = false;
}

}  // namespace bastidy
