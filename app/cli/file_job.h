// One file of a command-line run, organized in place or only looked at.
// Its text (--stdout) or diff (--diff) goes to the stream it is given; what
// became of it is its FileOutcome, which the run report prints.
#pragma once

#include <ostream>
#include <string>

#include "app/cli/command_line.h"
#include "engine/job/organize.h"

namespace bastidy {

struct ListTotals;

// Standard input in messages when --stdin-filename gives it no name.
inline constexpr const char* kStandardInputName = "(standard input)";

struct FileTask {
  std::string file;     // as named, or found in a tree; "-" is standard input
  std::string display;  // the name in messages
  OrganizeOptions options;
};

struct FileJobSettings {
  CommandMode mode = CommandMode::kInPlace;
  bool color = false;  // of the diff
  OutputFormat format = OutputFormat::kText;
  ListTotals* totals = nullptr;  // --list: what the files hold together
};

struct FileOutcome {
  enum class Kind { kOrganized, kUnchanged, kWouldOrganize, kRefused, kFailed };
  Kind kind = Kind::kUnchanged;
  std::string path;     // the name in messages
  std::string counts;   // SummaryText and the procedures left in place; "" before a scan
  std::string message;  // what became of it, or what failed and what to do
  int line = 0;         // the line the failure is at; 0 for none
  int error = 0;        // the error number of a failure; 0 for none

  bool Failed() const { return kind == Kind::kRefused || kind == Kind::kFailed; }
};

// Runs one task; returns its exit status and fills `outcome`. Never raises.
int RunFileTask(const FileTask& task, const FileJobSettings& settings, std::ostream& out,
                FileOutcome& outcome);

// A failure of `error` about `path`, its message `explanation` (perhaps
// starting «line N: »): the line taken out, what to do added.
FileOutcome FailureOutcome(const std::string& path, int error, const std::string& explanation,
                           bool refused = false);

}  // namespace bastidy
