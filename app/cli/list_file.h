// --list: each file's procedures, in file order, and what would keep the
// file from being organized; nothing is written.
#pragma once

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>

#include "app/cli/command_line.h"

namespace bastidy {

struct FileTask;

// What the files of one run hold together; files are listed on several
// threads at once.
struct ListTotals {
  std::mutex mutex;
  int64_t files = 0;
  int64_t procedures = 0;
  int64_t kept = 0;     // left in place inside conditional blocks
  int64_t refused = 0;  // files that would be refused or fail
};

// Lists one file to `out`; returns kExitFileFailed for a file that would be
// refused or fails (it is listed as far as it can be), else kExitFine.
// Raises the errors of a file that cannot be read.
int ListOneFile(const FileTask& task, OutputFormat format, std::ostream& out, ListTotals& totals);

// «7 procedures in 2 files, 1 left in place inside a conditional block; 1
// file cannot be organized.»
std::string ListTotalsLine(const ListTotals& totals);

}  // namespace bastidy
