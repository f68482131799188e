// The full-screen program's main line: start-up, then one job after another
// until the user leaves the file chooser without choosing a file.
#pragma once

#include <string>

#include "engine/job/organize.h"

namespace bastidy {

// The current drive and directory at start-up, «C:\home\ann\src».
extern std::string StartDirectory;
// The file being organized, as the chooser returned it, with ".bas"
// appended when it has no ".".
extern std::string SourceName;
// The current job's options; the divider question sets useDividers (true
// when the user answered Yes).
extern OrganizeOptions JobOptions;

// Clears the screen, finds the mouse, picks the colour scheme from the
// display and remembers the start directory.
void StartUp();

// Runs jobs until the user cancels the chooser, then takes the exit path
// (screen cleared in light grey on black, back to StartDirectory) and
// returns. Errors the policy does not skip leave as BasicError; Ctrl-C and
// termination signals as ProgramInterrupted, with no work file left behind.
void RunJobs();

// Changes back to the directory current at StartUp (the exit path, and the
// way out after Ctrl-C or a termination signal). False, with errno set, when
// that fails.
bool ReturnToStartDirectory();

// One poll of the keyboard: true for Esc; any other key is thrown away.
bool EscPressed();

// The driver's values back to program start (tests).
void ResetDriverState();

}  // namespace bastidy
