// What a command-line run prints about its files, in the format asked for:
// text lines (with -q errors only, with -v both lines of every file),
// GitHub's workflow commands, or one JSON document; then the counts.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "app/cli/file_job.h"

namespace bastidy {

class RunReport {
 public:
  // `fileCount`: how many outcomes the run will have; a run of one file
  // prints its two lines and no counts.
  RunReport(const CommandLine& command, size_t fileCount);

  // What became of one file, in the order of the run.
  void Add(const FileOutcome& outcome, std::ostream& out, std::ostream& err);
  // The counts (text and github, on standard error), or the JSON document
  // (on standard output).
  void Finish(std::ostream& out, std::ostream& err);
  // The arguments named nothing to organize.
  void NothingFound(const std::vector<std::string>& arguments, std::ostream& err) const;

  // «PATH:LINE: error N: message», without the line part when it has none.
  static std::string DiagnosticLine(const FileOutcome& outcome);
  // «3 files organized, 940 left unchanged, 2 failed»; "" when there is
  // nothing to count.
  std::string CountsLine() const;

 private:
  void AddText(const FileOutcome& outcome, std::ostream& out, std::ostream& err) const;
  void AddGithub(const FileOutcome& outcome, std::ostream& out) const;

  CommandMode mode_;
  OutputFormat format_;
  Verbosity level_;
  bool single_;
  size_t counts_[5] = {};  // by FileOutcome::Kind
  std::vector<std::string> jsonFiles_;
};

// A JSON string literal of `text`.
std::string JsonString(const std::string& text);

}  // namespace bastidy
