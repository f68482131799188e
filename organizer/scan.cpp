#include "organizer/scan.h"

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

SourceScan ScanSource(const std::string& sourceName) {
  SourceScan scan;
  scan.sourceName = sourceName;
  scan.file = std::make_unique<MappedFile>();
  scan.file->Open(sourceName);
  scan.text = TextBeforeEndMark(scan.file->Bytes());
  scan.lineEnd = LineEndOf(scan.text);
  const size_t lineEndSize = LineEndBytes(scan.lineEnd).size();

  LineCursor cursor(scan.text, scan.lineEnd);
  int64_t lineNumber = 0;
  int64_t openSince = 0;  // line number of the open procedure's header, 0 outside
  uint64_t openStart = 0;
  bool verbatim = true;
  // The next "end " or quote in the text: a body line before it holds
  // neither, so it cannot end its procedure and needs no closer look.
  size_t nextHit = 0;
  while (!cursor.AtEnd()) {
    uint64_t lineStart = cursor.Offset();
    std::string_view line = cursor.ReadLineView();
    ++lineNumber;
    if (!line.empty()) ++scan.lineCount;
    if (openSince == 0) {
      if (!IsHeaderLine(line)) continue;
      openSince = lineNumber;
      openStart = lineStart;
      scan.procedures.push_back({line, static_cast<uint32_t>(line.size()), true});
      verbatim = true;
    }
    // A lone CR, or a last line without its line end, is rewritten.
    if (cursor.Offset() - lineStart - line.size() != lineEndSize) verbatim = false;
    if (openSince == lineNumber) continue;
    if (nextHit < lineStart) nextHit = FindEndWordOrQuote(scan.text, lineStart);
    if (nextHit < lineStart + line.size() && IsProcedureEnd(line)) {
      Procedure& procedure = scan.procedures.back();
      procedure.lines = scan.text.substr(openStart, cursor.Offset() - openStart);
      procedure.verbatim = verbatim;
      openSince = 0;
    }
  }
  if (openSince != 0) {
    RaiseError(kReadPastEnd, "line " + std::to_string(openSince) + ": " +
                                 MissingEndText(scan.procedures.back().HeaderLine()));
  }
  scan.procedureCount = static_cast<int64_t>(scan.procedures.size());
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
