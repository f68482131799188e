// The program-wide values back to program start, so that every test begins
// from the state the program starts in.
#pragma once

namespace bastidy {

// Resets the display, the console, the screen and mouse state, the driver's
// values, the error policy, the system-call table and the directories
// already cleaned of leftover work files.
void ResetProgramState();

}  // namespace bastidy
