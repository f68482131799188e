// The one reading pass before anything is written: it counts the lines and
// procedures and records where each procedure's lines lie.
//
// A header line starts a procedure only outside a procedure; from there every
// line up to and including the first end line belongs to it, so a line such
// as "FUNCTION = 5" inside a body stays in that body.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "organizer/text_file.h"

namespace bastidy {

struct Procedure {
  std::string headerLine;  // exactly as read
  uint64_t startOffset;    // first byte of the header line
  uint64_t endOffset;      // first byte after the end line and its line end
  int64_t startLine;       // line number of the header line, from 1
};

// Tells whether the file read by a later pass is still the one scanned.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
};

struct SourceScan {
  std::string sourceName;
  int64_t lineCount = 0;       // LineCount: the non-empty lines
  int64_t procedureCount = 0;  // ProcedureCount: the top-level procedures
  LineEnd lineEnd = LineEnd::kCrLf;
  FileIdentity identity;
  std::vector<Procedure> procedures;  // in file order
};

// Raises 62 for a procedure that has no end line, with its starting line in
// the explanation; the file's own errors (53, 75, 15, ...) as the reader
// raises them.
SourceScan ScanSource(const std::string& sourceName);

// Hands the scanned procedures over as HeaderLines, in file order.
std::vector<Procedure> CollectHeaders(SourceScan& scan);

// Entry k is SortKeyOf(headerLines[k].headerLine).
std::vector<std::string> DeriveSortKeys(const std::vector<Procedure>& headerLines);

// " 120 lines and 7 Subs/Functions Found."
std::string SummaryText(int64_t lineCount, int64_t procedureCount);

// Opens the scanned source again for a writing pass; raises 75 when it has
// changed since the scan, because its recorded offsets would no longer hold.
void OpenScannedSource(LineReader& reader, const SourceScan& scan);

}  // namespace bastidy
