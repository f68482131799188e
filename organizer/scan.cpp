#include "organizer/scan.h"

#include <algorithm>
#include <bit>

#include "organizer/byte_search.h"
#include "organizer/conditional_lines.h"
#include "organizer/default_statements.h"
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

constexpr size_t kNoRun = static_cast<size_t>(-1);

size_t FirstNonBlank(std::string_view line) {
  size_t first = 0;
  while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
  return first;
}

// "$IF without $END IF" or "#IFDEF without #ENDIF", in the line's own words.
std::string UnclosedBlockText(std::string_view openingLine) {
  std::string_view word = openingLine.substr(openingLine.find_first_not_of(" \t"));
  std::string keyword(word.substr(0, word.find_first_of(" \t")));
  for (char& c : keyword) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return keyword + " without " + (keyword[0] == '$' ? "$END IF" : "#ENDIF");
}

// Follows the lines of a text as the scan meets their ends, and keeps the
// counts and the procedures found so far.
class ProcedureFinder {
 public:
  ProcedureFinder(SourceScan& scan, bool keepComments)
      : scan_(scan), lineEndSize_(LineEndBytes(scan.lineEnd).size()), keepComments_(keepComments) {}

  // The line from `start` to `end` (its line end excluded), the next line
  // starting at `next`; `mayEnd` is false when the line holds neither a
  // quote nor "end s" or "end f", so it cannot end a procedure, and
  // `mayDefault` false when it cannot hold a default-type statement.
  [[gnu::always_inline]] inline void Line(size_t start, size_t end, size_t next, bool mayEnd,
                                          bool mayDefault) {
    ++lineNumber_;
    const size_t length = end - start;
    if (length > kMaxLineLength) {
      RaiseError(kStringTooLong,
                 "line " + std::to_string(lineNumber_) + " is longer than 32750 bytes");
    }
    if (length != 0) ++scan_.lineCount;
    const std::string_view line(scan_.text.data() + start, length);
    const bool ownLineEnd = next - end == lineEndSize_;
    if (openSince_ == 0) {
      // Only "s" or "f" can begin a header line.
      if (length == 0 || ((line[0] | 0x20) != 's' && (line[0] | 0x20) != 'f') ||
          !IsHeaderLine(line)) {
        MainSectionLine(line, start, next, ownLineEnd, mayDefault);
        return;
      }
      OpenProcedure(line, start, ownLineEnd);
      if (mayDefault) defaults_.Line(line, lineNumber_, owner_);
      if (mayEnd && HeaderEndsProcedure(line)) CloseProcedure(next);
      return;
    }
    // A lone CR, or a last line without its line end, is rewritten.
    if (!ownLineEnd) verbatim_ = false;
    if (mayDefault) defaults_.Line(line, lineNumber_, owner_);
    if (mayEnd && IsProcedureEnd(line)) CloseProcedure(next);
  }

  void Finish() {
    if (openSince_ != 0) {
      RaiseError(kReadPastEnd,
                 "line " + std::to_string(openSince_) + ": " + MissingEndText(openHeader_));
    }
    if (depth_ != 0) {
      RefuseSource(kReadPastEnd,
                   "line " + std::to_string(blockSince_) + ": " + UnclosedBlockText(blockOpening_));
    }
    scan_.procedureCount = static_cast<int64_t>(scan_.procedures.size());
    scan_.typeDefaults = defaults_.Finish();
  }

 private:
  // A line outside every procedure: it may open or close a conditional
  // block, or belong to the comment block of a procedure below.
  void MainSectionLine(std::string_view line, size_t start, size_t next, bool ownLineEnd,
                       bool mayDefault) {
    const size_t first = FirstNonBlank(line);
    if (first < line.size() && (line[first] == '$' || line[first] == '#')) {
      ConditionalLineSeen(ConditionalLineOf(line), line, start, next);
    }
    if (keepComments_) {
      if (!IsCommentLine(line)) {
        commentStart_ = kNoRun;
      } else if (commentStart_ == kNoRun) {
        commentStart_ = start;
        commentVerbatim_ = ownLineEnd;
      } else {
        commentVerbatim_ = commentVerbatim_ && ownLineEnd;
      }
    }
    if (mayDefault) defaults_.Line(line, lineNumber_, nullptr);
  }

  void ConditionalLineSeen(ConditionalLine kind, std::string_view line, size_t start, size_t next) {
    if (kind == ConditionalLine::kOpen) {
      if (depth_ == 0) {
        blockSince_ = lineNumber_;
        blockStart_ = start;
        blockOpening_ = line;
        blockHoldsProcedure_ = false;
      }
      ++depth_;
    } else if (kind == ConditionalLine::kClose && depth_ > 0) {
      // A closing line with no block open is ordinary text.
      if (--depth_ == 0 && blockHoldsProcedure_) {
        scan_.keptBlocks.push_back(scan_.text.substr(blockStart_, next - blockStart_));
      }
    }
  }

  void OpenProcedure(std::string_view line, size_t start, bool ownLineEnd) {
    openSince_ = lineNumber_;
    openHeader_ = line;
    if (depth_ > 0) {
      // Left in place with its whole block.
      ++scan_.keptProcedureCount;
      blockHoldsProcedure_ = true;
      moved_ = false;
      owner_ = nullptr;
      defaults_.KeptHeader(line);
      return;
    }
    moved_ = true;
    owner_ = line.data();
    openStart_ = start;
    verbatim_ = ownLineEnd;
    uint32_t commentLength = 0;
    if (commentStart_ != kNoRun && start - commentStart_ <= UINT32_MAX) {
      commentLength = static_cast<uint32_t>(start - commentStart_);
      openStart_ = commentStart_;
      verbatim_ = verbatim_ && commentVerbatim_;
    }
    commentStart_ = kNoRun;
    scan_.procedures.push_back({scan_.text.substr(openStart_, start + line.size() - openStart_),
                                static_cast<uint32_t>(line.size()), verbatim_, commentLength,
                                defaults_.MovedHeader()});
  }

  void CloseProcedure(size_t next) {
    if (moved_) {
      Procedure& procedure = scan_.procedures.back();
      procedure.lines = scan_.text.substr(openStart_, next - openStart_);
      procedure.verbatim = verbatim_;
    }
    openSince_ = 0;
    owner_ = nullptr;
  }

  SourceScan& scan_;
  const size_t lineEndSize_;
  const bool keepComments_;
  int64_t lineNumber_ = 0;
  int64_t openSince_ = 0;  // line number of the open procedure's header, 0 outside
  std::string_view openHeader_;
  size_t openStart_ = 0;
  bool moved_ = false;           // the open procedure is one to move
  const char* owner_ = nullptr;  // its header line, for the statements inside it
  bool verbatim_ = true;
  // The run of comment lines just before the current line, when keeping
  // comments.
  size_t commentStart_ = kNoRun;
  bool commentVerbatim_ = true;
  // The conditional blocks open outside procedures, and the outermost one.
  int64_t depth_ = 0;
  int64_t blockSince_ = 0;
  size_t blockStart_ = 0;
  std::string_view blockOpening_;
  bool blockHoldsProcedure_ = false;
  TypeDefaultsRecorder defaults_;
};

}  // namespace

namespace {

void FindProcedures(SourceScan& scan, bool keepComments) {
  // The text is looked at 64 bytes at a time, a run of blocks at once:
  // where its line ends stand (CR for DOS files, LF for Unix files), where
  // a procedure's end may start, and where a default-type statement may.
  // Neither contains a CR or LF, so each lies inside one line.
  ProcedureFinder finder(scan, keepComments);
  const std::string_view text = scan.text;
  const bool dos = scan.lineEnd == LineEnd::kCrLf;
  const char lineEndByte = dos ? '\r' : '\n';
  constexpr size_t kRun = 64;
  BlockMasks run[kRun];
  size_t lineStart = 0;
  // A possible end start, or a default hint, lies between lineStart and the
  // current block.
  bool mayEnd = false;
  bool mayDefault = false;
  for (size_t runStart = 0; runStart < text.size(); runStart += kRun * kMaskBlock) {
    const size_t blocks = std::min(kRun, (text.size() - runStart + kMaskBlock - 1) / kMaskBlock);
    MasksOfBlocks(text, runStart, blocks, lineEndByte, run);
    for (size_t k = 0; k < blocks; ++k) {
      const size_t block = runStart + k * kMaskBlock;
      uint64_t starts = run[k].endStarts;
      uint64_t hints = run[k].defaultHints;
      for (uint64_t ends = run[k].lineEnds; ends != 0; ends &= ends - 1) {
        const int bit = std::countr_zero(ends);
        const uint64_t before = (uint64_t{1} << bit) - 1;
        const size_t end = block + static_cast<size_t>(bit);
        size_t next = end + 1;
        if (dos && next < text.size() && text[next] == '\n') ++next;
        finder.Line(lineStart, end, next, mayEnd || (starts & before) != 0,
                    mayDefault || (hints & before) != 0);
        starts &= ~before;
        hints &= ~before;
        mayEnd = false;
        mayDefault = false;
        lineStart = next;
      }
      if (starts != 0) mayEnd = true;
      if (hints != 0) mayDefault = true;
    }
  }
  if (lineStart < text.size()) {
    finder.Line(lineStart, text.size(), text.size(), mayEnd, mayDefault);
  }
  finder.Finish();
}

}  // namespace

SourceScan ScanSource(const std::string& sourceName, bool keepComments) {
  SourceScan scan;
  scan.sourceName = sourceName;
  scan.file = std::make_unique<MappedFile>();
  scan.file->Open(sourceName);
  scan.text = TextBeforeEndMark(scan.file->Bytes());
  if (scan.text.starts_with(ByteOrderMark)) {
    scan.byteOrderMark = true;
    scan.text.remove_prefix(ByteOrderMark.size());
  }
  scan.lineEnd = LineEndOf(scan.text);
  // A file cut short while it is scanned reads as zeros from the cut on;
  // whatever the scan makes of them, the error is that the file changed.
  try {
    FindProcedures(scan, keepComments);
  } catch (const BasicError&) {
    scan.file->CheckNotCutShort();
    throw;
  }
  scan.file->CheckNotCutShort();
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
