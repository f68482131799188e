// The full-screen program, run when bastidy is started without arguments.
#pragma once

#include <string>

#include "organizer/errors.h"

namespace bastidy {

// What the full-screen program prints once the terminal is given back when
// an error ends it: the report line, then the file and the explanation.
std::string ErrorReportText(const BasicError& error);

// Runs the interactive program; returns the process exit status.
int RunInteractive();

}  // namespace bastidy
