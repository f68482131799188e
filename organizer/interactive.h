// The full-screen program, run when bastidy is started without arguments.
#pragma once

#include <string>

#include "organizer/errors.h"
#include "organizer/organize.h"

namespace bastidy {

// What the full-screen program prints once the terminal is given back when
// an error ends it: the report line, then the file and the explanation.
std::string ErrorReportText(const BasicError& error);

// Runs the interactive program; returns the process exit status. Every job
// keeps comments when `options` says so; the divider question decides the
// rest.
int RunInteractive(const OrganizeOptions& options = {});

}  // namespace bastidy
