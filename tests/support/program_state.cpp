/*
 * Calls the reset function of each module that keeps program-wide values and clears IgnoreErrors,
 * so that nothing one test changed there reaches the next.
 */
#include "tests/support/program_state.h"

#include "organizer/errors.h"
#include "organizer/main_driver.h"
#include "organizer/system_calls.h"
#include "organizer/work_file.h"
#include "platform/video_memory.h"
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
  IgnoreErrors = false;
}

}  // namespace bastidy
