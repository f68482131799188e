// bastidy [options] FILE...: organizing files without the screen.
#pragma once

#include <string>
#include <vector>

#include "organizer/organize.h"

namespace bastidy {

enum class CommandMode { kInPlace, kStdout, kCheck, kDiff };

struct CommandLine {
  CommandMode mode = CommandMode::kInPlace;
  OrganizeOptions options;
  bool showHelp = false;
  bool showVersion = false;
  bool fullScreen = false;         // no FILE, only --keep-comments: the full-screen program
  std::vector<std::string> files;  // "-" is standard input
  std::string usageError;          // set when the arguments cannot be used
};

// Exit statuses of the command-line mode.
enum ExitStatus : int {
  kExitFine = 0,
  kExitChangesFound = 1,  // --check or --diff found a file to change
  kExitUsage = 2,
  kExitFileFailed = 3,
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText();

// Runs the parsed arguments (without the program name) on standard output
// and standard error; returns the exit status.
int RunCommandLine(const std::vector<std::string>& arguments);

}  // namespace bastidy
