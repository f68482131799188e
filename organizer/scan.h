// The one reading pass before anything is written: it counts the lines and
// procedures and records where each procedure's lines lie.
//
// A header line starts a procedure only outside a procedure; from there every
// line up to and including the first end line belongs to it, so a line such
// as "FUNCTION = 5" inside a body stays in that body.
//
// The scan keeps the source mapped until it is destroyed: the writing passes
// copy each procedure straight from there, and the header lines are views
// into it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "organizer/mapped_file.h"
#include "organizer/text_file.h"

namespace bastidy {

// A procedure as it lies in the scanned text: from the first byte of its
// header line to the last byte of its end line's line end.
struct Procedure {
  std::string_view lines;
  uint32_t headerLength;  // the header line's length, at most 32750
  // Every line ends in the file's own line end, so `lines` already is what
  // the rewritten file holds.
  bool verbatim;

  // The header line exactly as read.
  std::string_view HeaderLine() const { return lines.substr(0, headerLength); }
};

struct SourceScan {
  std::string sourceName;
  int64_t lineCount = 0;       // LineCount: the non-empty lines
  int64_t procedureCount = 0;  // ProcedureCount: the top-level procedures
  LineEnd lineEnd = LineEnd::kCrLf;
  std::string_view text;              // the source's bytes before its end mark
  std::vector<Procedure> procedures;  // in file order
  std::unique_ptr<MappedFile> file;   // keeps `text` readable
};

// Raises 62 for a procedure that has no end line, with its starting line in
// the explanation; the file's own errors (53, 75, 15, ...) as the reader
// raises them.
SourceScan ScanSource(const std::string& sourceName);

// Hands the scanned procedures over as HeaderLines, in file order. They stay
// valid as long as the scan does.
std::vector<Procedure> CollectHeaders(SourceScan& scan);

// SortKeys: entry k is SortKeyOf(headerLines[k].HeaderLine()). The job
// reads each key from its header line and never holds this list; it is the
// list that the two-list SortProcedures orders.
std::vector<std::string> DeriveSortKeys(const std::vector<Procedure>& headerLines);

// " 120 lines and 7 Subs/Functions Found."
std::string SummaryText(int64_t lineCount, int64_t procedureCount);

}  // namespace bastidy
