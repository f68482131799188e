#include "organizer/scan.h"

#include <algorithm>
#include <bit>

#include "organizer/byte_search.h"
#include "organizer/errors.h"
#include "organizer/line_rules.h"

namespace bastidy {

namespace {

// "SUB without END SUB" or "FUNCTION without END FUNCTION".
std::string MissingEndText(std::string_view headerLine) {
  std::string keyword = LowerCase(headerLine.substr(0, 4)) == "sub " ? "SUB" : "FUNCTION";
  return keyword + " without END " + keyword;
}

// " 7" or "-7": a sign position, then the digits.
std::string NumberText(int64_t n) {
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  return (n < 0 ? "-" : " ") + std::to_string(magnitude);
}

}  // namespace

namespace {

// Follows the lines of a text as the scan meets their ends, and keeps the
// counts and the procedures found so far.
class ProcedureFinder {
 public:
  explicit ProcedureFinder(SourceScan& scan)
      : scan_(scan), lineEndSize_(LineEndBytes(scan.lineEnd).size()) {}

  // The line from `start` to `end` (its line end excluded), the next line
  // starting at `next`; `mayEnd` is false when the line holds neither a
  // quote nor "end s" or "end f", so it cannot end a procedure.
  [[gnu::always_inline]] inline void Line(size_t start, size_t end, size_t next, bool mayEnd) {
    ++lineNumber_;
    const size_t length = end - start;
    if (length > kMaxLineLength) {
      RaiseError(kStringTooLong,
                 "line " + std::to_string(lineNumber_) + " is longer than 32750 bytes");
    }
    if (length != 0) ++scan_.lineCount;
    const std::string_view line(scan_.text.data() + start, length);
    if (openSince_ == 0) {
      // Only "s" or "f" can begin a header line.
      if (length == 0 || ((line[0] | 0x20) != 's' && (line[0] | 0x20) != 'f') ||
          !IsHeaderLine(line)) {
        return;
      }
      openSince_ = lineNumber_;
      openStart_ = start;
      scan_.procedures.push_back({line, static_cast<uint32_t>(length), true});
      verbatim_ = true;
    }
    // A lone CR, or a last line without its line end, is rewritten.
    if (next - end != lineEndSize_) verbatim_ = false;
    if (openSince_ == lineNumber_) return;
    if (mayEnd && IsProcedureEnd(line)) {
      Procedure& procedure = scan_.procedures.back();
      procedure.lines = scan_.text.substr(openStart_, next - openStart_);
      procedure.verbatim = verbatim_;
      openSince_ = 0;
    }
  }

  void Finish() {
    if (openSince_ != 0) {
      RaiseError(kReadPastEnd, "line " + std::to_string(openSince_) + ": " +
                                   MissingEndText(scan_.procedures.back().HeaderLine()));
    }
    scan_.procedureCount = static_cast<int64_t>(scan_.procedures.size());
  }

 private:
  SourceScan& scan_;
  const size_t lineEndSize_;
  int64_t lineNumber_ = 0;
  int64_t openSince_ = 0;  // line number of the open procedure's header, 0 outside
  size_t openStart_ = 0;
  bool verbatim_ = true;
};

}  // namespace

SourceScan ScanSource(const std::string& sourceName) {
  SourceScan scan;
  scan.sourceName = sourceName;
  scan.file = std::make_unique<MappedFile>();
  scan.file->Open(sourceName);
  scan.text = TextBeforeEndMark(scan.file->Bytes());
  scan.lineEnd = LineEndOf(scan.text);

  // The text is looked at 64 bytes at a time, a run of blocks at once:
  // where its line ends stand (CR for DOS files, LF for Unix files), and
  // where a procedure's end may start. Neither contains a CR or LF, so each
  // lies inside one line.
  ProcedureFinder finder(scan);
  const std::string_view text = scan.text;
  const bool dos = scan.lineEnd == LineEnd::kCrLf;
  const char lineEndByte = dos ? '\r' : '\n';
  constexpr size_t kRun = kLineRunBlocks;
  BlockMasks run[kRun];
  uint16_t ends[kMaxLineEndsOfRun];
  bool mayEnds[kMaxLineEndsOfRun];
  size_t lineStart = 0;
  // A possible end start lies between lineStart and the current run.
  bool mayEnd = false;
  for (size_t runStart = 0; runStart < text.size(); runStart += kRun * kMaskBlock) {
    const size_t blocks = std::min(kRun, (text.size() - runStart + kMaskBlock - 1) / kMaskBlock);
    MasksOfBlocks(text, runStart, blocks, lineEndByte, run);
    const size_t lines = LineEndsOfRun(run, blocks, mayEnd, ends, mayEnds);
    for (size_t i = 0; i < lines; ++i) {
      const size_t end = runStart + ends[i];
      size_t next = end + 1;
      if (dos && next < text.size() && text[next] == '\n') ++next;
      finder.Line(lineStart, end, next, mayEnds[i]);
      lineStart = next;
    }
  }
  if (lineStart < text.size()) finder.Line(lineStart, text.size(), text.size(), mayEnd);
  finder.Finish();
  return scan;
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
