// The program-wide values back to program start, so that every test begins
// from the state the program starts in.
#pragma once

namespace bastidy {

// Resets the display, the console, the screen and mouse state, the driver's
// values, the error policy and the system-call table.
void ResetProgramState();

}  // namespace bastidy
