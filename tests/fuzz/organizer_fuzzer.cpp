// The organizer on any bytes (the first byte chooses dividers, whether
// comments are kept, and how the scan is split across threads): the split
// scan finds what the scan in order finds, no line is lost or doubled, and
// organizing the result again changes only the one empty line at the end
// of the main section; --check agrees.
#include <cstdlib>
#include <string>

#include "engine/diff/text_compare.h"
#include "engine/job/organize.h"
#include "engine/rules/line_rules.h"
#include "engine/scan/internal/scan_walk.h"
#include "engine/scan/scan.h"
#include "tests/engine/scan/scan_outcome.h"
#include "tests/fuzz/fuzz_file.h"
#include "text/errors.h"
#include "text/mapped_file.h"

namespace {

using namespace bastidy;

// Non-empty lines that are not divider lines; a byte-order mark in front is
// no part of the first line when `markInFront` says the text has one. (A
// line of the source that starts with the mark's bytes may come first in
// the organized text; it is still a line of its own there.)
size_t SignificantLines(const std::string& name, bool markInFront) {
  LineReader reader;
  reader.OpenForReading(name);
  size_t count = 0;
  for (bool first = true; !reader.AtEndOfFile(); first = false) {
    std::string_view line = reader.ReadLineView();
    if (first && markInFront && line.starts_with(ByteOrderMark)) {
      line.remove_prefix(ByteOrderMark.size());
    }
    count += !line.empty() && !IsDividerLine(line);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const OrganizeOptions options{.useDividers = (data[0] & 1) != 0,
                                .keepComments = (data[0] & 2) != 0};
  fuzz::MemoryFile source(data + 1, size - 1);
  // Split across threads in chunks of a few bytes, and in order on the
  // lines that may matter, the scan finds what the walk of every line finds,
  // field for field, or stops with the same error.
  const ScanSplit split{2 + (data[0] >> 6), 1 + ((data[0] >> 2) & 15) * 5u};
  const std::string everyLine = testing::ScanOutcome(source.Name(), false, ScanSplit{1, 0, true});
  if (testing::ScanOutcome(source.Name(), false, split) != everyLine ||
      testing::ScanOutcome(source.Name(), false, ScanSplit{}) != everyLine) {
    std::abort();
  }
  fuzz::MemoryFile organized;
  try {
    WriteOrganizedText(source.Name(), options, organized.Descriptor(), "organized");
  } catch (const BasicError& error) {
    // A procedure without an end line, a line over the limit, a conditional
    // block never closed, default types that would change.
    if (error.Number() != kReadPastEnd && error.Number() != kStringTooLong &&
        error.Number() != kTypeMismatch) {
      std::abort();
    }
    // --check refuses it with the same error, whether or not its main
    // section already differs.
    try {
      SourceIsOrganized(source.Name(), options);
    } catch (const BasicError& checked) {
      if (checked.Number() != error.Number()) std::abort();
      return 0;
    }
    std::abort();
  }
  MappedFile original;
  original.Open(source.Name());
  const bool markInFront = original.Bytes().starts_with(ByteOrderMark);
  if (SignificantLines(source.Name(), markInFront) !=
      SignificantLines(organized.Name(), markInFront)) {
    std::abort();
  }

  fuzz::MemoryFile again;
  WriteOrganizedText(organized.Name(), options, again.Descriptor(), "again");
  MappedFile first;
  MappedFile second;
  first.Open(organized.Name());
  second.Open(again.Name());
  // The organized text is a fixed point.
  if (first.Bytes() != second.Bytes()) std::abort();

  // --check, which compares while the passes run, says the same as the
  // comparison of the written texts, of the source and of its organized text.
  if (SourceIsOrganized(source.Name(), options) != (original.Bytes() == first.Bytes())) {
    std::abort();
  }
  if (!SourceIsOrganized(organized.Name(), options)) std::abort();
  return 0;
}
