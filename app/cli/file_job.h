// One file of a command-line run, organized in place or only looked at,
// printing to the streams it is given.
#pragma once

#include <ostream>
#include <string>

#include "app/cli/command_line.h"
#include "engine/job/organize.h"

namespace bastidy {

// Standard input in messages when --stdin-filename gives it no name.
inline constexpr const char* kStandardInputName = "(standard input)";

struct FileTask {
  std::string file;     // as named, or found in a tree; "-" is standard input
  std::string display;  // the name in messages
  OrganizeOptions options;
};

struct FileJobSettings {
  CommandMode mode = CommandMode::kInPlace;
  bool quiet = false;
  bool color = false;  // of the diff
};

// Runs one task; returns its exit status, and sets `organized` when the
// file got its new text. Never raises.
int RunFileTask(const FileTask& task, const FileJobSettings& settings, std::ostream& out,
                std::ostream& err, bool* organized = nullptr);

// The report of an error: the numbered line, then «NAME: message» with what
// the user can do about it.
void ReportFileError(const BasicError& error, const std::string& display,
                     const std::string& message, std::ostream& err);

}  // namespace bastidy
