#include "engine/scan/scan.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/rules/line_rules.h"
#include "engine/scan/internal/line_walk.h"
#include "engine/scan/internal/scan_walk.h"
#include "engine/scan/internal/split_scan.h"
#include "engine/scan/procedure_finder.h"
#include "engine/sort/ordering.h"
#include "engine/thread_budget.h"
#include "text/errors.h"

namespace bastidy {

namespace {

// " 7" or "-7": a sign position, then the digits.
std::string NumberText(int64_t n) {
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  return (n < 0 ? "-" : " ") + std::to_string(magnitude);
}

// Below this much text per thread, a thread costs more to start than its
// walk on another core saves.
constexpr size_t kMinBytesPerThread = size_t{1} << 20;

// The chunks are much smaller than a thread's share (an eighth of it, but
// at least 256 KB): a thread may wait a millisecond or more for its core to
// wake, and those running already take more of the chunks meanwhile. Each
// chunk costs a little memory of its own, so a large text is not cut finer
// than that.
constexpr size_t kChunkBytes = size_t{1} << 18;
constexpr size_t kChunksPerThread = 8;

// The sort key head of each procedure found since the last call, read
// while its header line is at hand.
[[gnu::always_inline]] inline void AddSortKeyHeads(SourceScan& scan) {
  while (scan.sortKeyHeads.size() < scan.procedures.size()) {
    const Procedure& procedure = scan.procedures[scan.sortKeyHeads.size()];
    const std::string_view header = procedure.HeaderLine();
    scan.sortKeyHeads.push_back(SortKeyHeadOf(
        header,
        static_cast<size_t>(procedure.lines.data() + procedure.lines.size() - header.data())));
  }
}

// The lines that may matter, in order on the calling thread, the others
// only counted.
void FindProceduresInNotableLines(SourceScan& scan) {
  ProcedureFinder finder(scan, false);
  const LineCounts counts = ForEachNotableLine(
      scan.text, 0, scan.text.size(),
      [&](int64_t number, size_t start, size_t end, size_t next, const LineFacts& facts)
          __attribute__((always_inline)) {
            finder.Line(number, start, end, next, facts);
            AddSortKeyHeads(scan);
          });
  scan.lineEndCounts = counts.lineEnds;
  finder.Finish(counts.nonEmpty);
  AddSortKeyHeads(scan);
}

// Every line in order, on the calling thread.
void FindProceduresInEveryLine(SourceScan& scan, bool keepComments) {
  ProcedureFinder finder(scan, keepComments);
  int64_t number = 0;
  int64_t nonEmpty = 0;
  ForEachLine(
      scan.text, 0, scan.text.size(),
      [&](size_t start, size_t end, size_t next, const LineFacts& facts)
          __attribute__((always_inline)) {
            nonEmpty += end != start;
            if (end != start) CountLineEnd(scan.text, end, next, scan.lineEndCounts);
            finder.Line(++number, start, end, next, facts);
            AddSortKeyHeads(scan);
          });
  finder.Finish(nonEmpty);
  AddSortKeyHeads(scan);
}

// The line end of the file's first line, when no end mark stands before it
// nor among the first three bytes (so a byte-order mark in front is
// whole): the scan looks for the leads before header lines with it, as
// most files end every line alike. Empty when the first line does not
// tell.
std::optional<LineEnd> FirstLineEnd(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const size_t window = std::min(bytes.size(), kMaxLineLength + 2 + ByteOrderMark.size());
  const char* cr = static_cast<const char*>(std::memchr(bytes.data(), '\r', window));
  const char* lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', window));
  const char* first = cr == nullptr ? lf : lf == nullptr ? cr : std::min(cr, lf);
  if (first == nullptr) return std::nullopt;
  const size_t before = static_cast<size_t>(first - bytes.data());
  if (std::memchr(bytes.data(), 0x1A, std::max(before, std::min(bytes.size(), size_t{3})))) {
    return std::nullopt;
  }
  if (first == lf) return LineEnd::kLf;
  return before + 1 < bytes.size() && bytes[before + 1] == '\n' ? LineEnd::kCrLf : LineEnd::kCr;
}

// The divider lines' line ends taken off the counts: like empty lines, the
// writer drops and adds them, so they must not decide the file's line end.
void UncountDividers(std::string_view text, LineEndCounts& counts) {
  for (size_t at = text.find(DividerLine); at != std::string_view::npos;
       at = text.find(DividerLine, at + 1)) {
    if (at > 0 && text[at - 1] != '\r' && text[at - 1] != '\n') continue;
    const std::string_view end = LineEndAt(text, at + DividerLine.size());
    if (end == "\r\n") {
      --counts.crLf;
    } else if (end == "\r") {
      --counts.cr;
    } else if (end == "\n") {
      --counts.lf;
    }
  }
}

// Whether the divider lines a text may hold could change which line end
// is the most common: when the two most common are closer than the
// number of lines of 80 bytes the text could hold.
bool DividersMayDecide(const LineEndCounts& counts, size_t textBytes) {
  int64_t kinds[] = {counts.crLf, counts.cr, counts.lf};
  std::sort(std::begin(kinds), std::end(kinds));
  return kinds[2] - kinds[1] <= static_cast<int64_t>(textBytes / (DividerLine.size() + 1));
}

// Once the walk has counted the line ends, the file's own is the most
// common one. When that is not the one the leads were looked for with,
// they are looked for again.
void SettleLineEnd(SourceScan& scan) {
  if (DividersMayDecide(scan.lineEndCounts, scan.text.size())) {
    UncountDividers(scan.text, scan.lineEndCounts);
  }
  const LineEnd lineEnd = MostCommonLineEnd(scan.lineEndCounts);
  if (lineEnd == scan.lineEnd) return;
  scan.lineEnd = lineEnd;
  for (Procedure& procedure : scan.procedures) {
    procedure.leadBefore = LeadBefore(
        scan.text, static_cast<size_t>(procedure.lines.data() - scan.text.data()), lineEnd);
  }
}

}  // namespace

uint8_t LeadBefore(std::string_view text, size_t start, LineEnd lineEnd) {
  const std::string_view ending = LineEndBytes(lineEnd);
  std::string_view before = text.substr(0, start);
  if (!before.ends_with(ending)) return 0;
  before.remove_suffix(ending.size());
  if (!before.ends_with(DividerLine)) return kLeadLineEnd;
  before.remove_suffix(DividerLine.size());
  return before.ends_with(ending) ? kLeadLineEnd | kLeadDivider : kLeadLineEnd;
}

ScanSplit SplitFor(size_t bytes, int budget) {
  const size_t threads =
      std::min(static_cast<size_t>(std::max(budget, 1)), bytes / kMinBytesPerThread);
  if (threads <= 1) return {};
  return {static_cast<int>(threads), std::max(kChunkBytes, bytes / (threads * kChunksPerThread))};
}

ScanWalk WalkFor(const ScanSplit& split, bool keepComments) {
  // The comment blocks kept with procedures follow runs of lines of every
  // kind.
  if (keepComments || split.everyLine) return ScanWalk::kEveryLine;
  return split.threads > 1 ? ScanWalk::kSplit : ScanWalk::kNotableLines;
}

SourceScan ScanOpenedSource(const std::string& sourceName, std::unique_ptr<MappedFile> file,
                            bool keepComments, const ScanSplit& split) {
  SourceScan scan;
  scan.sourceName = sourceName;
  scan.file = std::move(file);
  const std::string_view bytes = scan.file->Bytes();
  const ScanWalk walk = WalkFor(split, keepComments);
  // The search for the end mark is a pass over every byte; a split scan
  // makes it in each chunk when the first line tells enough.
  const std::optional<LineEnd> firstLineEnd = FirstLineEnd(bytes);
  const bool textUnsure = walk == ScanWalk::kSplit && firstLineEnd.has_value();
  scan.text = textUnsure ? bytes : TextBeforeEndMark(bytes);
  if (scan.text.starts_with(ByteOrderMark)) {
    scan.byteOrderMark = true;
    scan.text.remove_prefix(ByteOrderMark.size());
  }
  scan.lineEnd = firstLineEnd.value_or(LineEnd::kCrLf);
  // A file cut short while it is scanned reads as zeros from the cut on;
  // whatever the scan makes of them, the error is that the file changed.
  try {
    // Each walk works out the sort key heads while a header line is at hand.
    switch (walk) {
      case ScanWalk::kSplit:
        FindProceduresSplit(scan, split, textUnsure);
        break;
      case ScanWalk::kNotableLines:
        FindProceduresInNotableLines(scan);
        break;
      case ScanWalk::kEveryLine:
        FindProceduresInEveryLine(scan, keepComments);
        break;
    }
    SettleLineEnd(scan);
  } catch (const BasicError&) {
    scan.file->CheckNotCutShort();
    throw;
  }
  scan.file->CheckNotCutShort();
  const char* textEnd = scan.text.data() + scan.text.size();
  scan.tail = bytes.substr(static_cast<size_t>(textEnd - bytes.data()));
  return scan;
}

namespace {

SourceScan ScanMappedSource(const std::string& sourceName, std::unique_ptr<MappedFile> file,
                            bool keepComments) {
  // Only a text large enough to split asks for the cores it may use.
  const size_t size = file->Bytes().size();
  const ScanSplit split = SplitFor(size, size < 2 * kMinBytesPerThread ? 1 : ThreadBudget());
  return ScanOpenedSource(sourceName, std::move(file), keepComments, split);
}

}  // namespace

SourceScan ScanSource(const std::string& sourceName, bool keepComments) {
  auto file = std::make_unique<MappedFile>();
  file->Open(sourceName);
  return ScanMappedSource(sourceName, std::move(file), keepComments);
}

SourceScan ScanSourceText(const std::string& sourceName, std::string_view bytes,
                          bool keepComments) {
  auto file = std::make_unique<MappedFile>();
  file->HoldCopy(sourceName, bytes);
  return ScanMappedSource(sourceName, std::move(file), keepComments);
}

std::vector<Procedure> TakeProcedures(SourceScan& scan) {
  return std::move(scan.procedures);
}

std::string SummaryText(int64_t lineCount, int64_t procedureCount) {
  return NumberText(lineCount) + " lines and" + NumberText(procedureCount) +
         " Subs/Functions Found.";
}

}  // namespace bastidy
