#include "organizer/scan.h"

#include <algorithm>
#include <cstring>

#include "organizer/errors.h"
#include "organizer/line_rules.h"
#include "organizer/line_walk.h"
#include "organizer/procedure_finder.h"
#include "organizer/split_scan.h"
#include "platform/file_service.h"

namespace bastidy {

namespace {

// " 7" or "-7": a sign position, then the digits.
std::string NumberText(int64_t n) {
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  return (n < 0 ? "-" : " ") + std::to_string(magnitude);
}

// Below this a stretch costs more in starting its thread and in the pass
// over its noted lines than its walk on another core saves.
constexpr size_t kMinStretchBytes = size_t{1} << 20;

thread_local int gScanThreadBudget = 0;

// Every line, in order, on the calling thread.
void FindProceduresInOrder(SourceScan& scan, bool keepComments) {
  ProcedureFinder finder(scan, keepComments);
  int64_t number = 0;
  int64_t nonEmpty = 0;
  ForEachLine(
      scan.text, 0, scan.text.size(), scan.lineEnd,
      [&](size_t start, size_t end, size_t next, const LineFacts& facts)
          __attribute__((always_inline)) {
            nonEmpty += end != start;
            finder.Line(++number, start, end, next, facts);
          });
  finder.Finish(nonEmpty);
}

// Whether a CR stands near the start with no end mark before it, nor among
// the first three bytes: the text is then a DOS one wherever its end mark
// stands, and a byte-order mark in front is whole.
bool DosBeforeAnyEndMark(std::string_view bytes) {
  if (bytes.empty()) return false;
  const size_t window = std::min(bytes.size(), kMaxLineLength + 2 + ByteOrderMark.size());
  const void* cr = std::memchr(bytes.data(), '\r', window);
  if (cr == nullptr) return false;
  const size_t before = static_cast<size_t>(static_cast<const char*>(cr) - bytes.data());
  return std::memchr(bytes.data(), 0x1A, std::max(before, std::min(bytes.size(), size_t{3}))) ==
         nullptr;
}

}  // namespace

ScanSplit SplitFor(size_t bytes, int budget) {
  const size_t threads =
      std::min(static_cast<size_t>(std::max(budget, 1)), bytes / kMinStretchBytes);
  if (threads <= 1) return {};
  return {static_cast<int>(threads), (bytes + threads - 1) / threads};
}

void SetScanThreadBudget(int threads) {
  gScanThreadBudget = threads;
}

int ScanThreadBudget() {
  return gScanThreadBudget > 0 ? gScanThreadBudget : UsableCores();
}

SourceScan ScanOpenedSource(const std::string& sourceName, std::unique_ptr<MappedFile> file,
                            bool keepComments, const ScanSplit& split) {
  SourceScan scan;
  scan.sourceName = sourceName;
  scan.file = std::move(file);
  const std::string_view bytes = scan.file->Bytes();
  const bool splitting = split.threads > 1 && !keepComments;
  // The search for the end mark is a pass over every byte; a split scan
  // makes it in each stretch when the line ends are known without it.
  const bool markInStretches = splitting && DosBeforeAnyEndMark(bytes);
  scan.text = markInStretches ? bytes : TextBeforeEndMark(bytes);
  if (scan.text.starts_with(ByteOrderMark)) {
    scan.byteOrderMark = true;
    scan.text.remove_prefix(ByteOrderMark.size());
  }
  scan.lineEnd = markInStretches ? LineEnd::kCrLf : LineEndOf(scan.text);
  // A file cut short while it is scanned reads as zeros from the cut on;
  // whatever the scan makes of them, the error is that the file changed.
  try {
    if (splitting) {
      FindProceduresSplit(scan, split, markInStretches);
    } else {
      FindProceduresInOrder(scan, keepComments);
    }
  } catch (const BasicError&) {
    scan.file->CheckNotCutShort();
    throw;
  }
  scan.file->CheckNotCutShort();
  return scan;
}

SourceScan ScanSource(const std::string& sourceName, bool keepComments) {
  auto file = std::make_unique<MappedFile>();
  file->Open(sourceName);
  const ScanSplit split = SplitFor(file->Bytes().size(), ScanThreadBudget());
  return ScanOpenedSource(sourceName, std::move(file), keepComments, split);
}

std::vector<Procedure> CollectHeaders(SourceScan& scan) {
  return std::move(scan.procedures);
}

std::vector<std::string> DeriveSortKeys(const std::vector<Procedure>& headerLines) {
  std::vector<std::string> sortKeys;
  sortKeys.reserve(headerLines.size());
  for (const Procedure& procedure : headerLines) {
    sortKeys.push_back(SortKeyOf(procedure.HeaderLine()));
  }
  return sortKeys;
}

std::string SummaryText(int64_t lineCount, int64_t procedureCount) {
  return NumberText(lineCount) + " lines and" + NumberText(procedureCount) +
         " Subs/Functions Found.";
}

}  // namespace bastidy
