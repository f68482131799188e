// The full-screen program, run when bastidy is started without arguments.
#pragma once

#include <optional>
#include <string>

#include "engine/job/organize.h"
#include "text/errors.h"

namespace bastidy {

// What the full-screen program prints once the terminal is given back when
// an error ends it: the report line, then the file and the explanation.
std::string ErrorReportText(const BasicError& error);

// The job options the start directory's .bastidy.toml sets (its backup and
// keep-comments keys); raises ConfigError for a file that cannot be used.
OrganizeOptions StartOptions(const std::string& directory);

// Runs the interactive program with the start directory's settings, comments
// kept when `keepComments` says so whatever the file says; the divider
// question decides the rest. Returns the process exit status.
int RunInteractive(std::optional<bool> keepComments = std::nullopt);

}  // namespace bastidy
