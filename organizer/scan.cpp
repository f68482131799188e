#include "organizer/scan.h"

#include "organizer/errors.h"
#include "organizer/line_rules.h"

namespace bastidy {

namespace {

FileIdentity IdentityOf(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

// "SUB without END SUB" or "FUNCTION without END FUNCTION".
std::string MissingEndText(const std::string& headerLine) {
  bool isSub = LowerCase(std::string_view(headerLine).substr(0, 4)) == "sub ";
  std::string keyword = isSub ? "SUB" : "FUNCTION";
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
  LineReader reader;
  reader.OpenForReading(sourceName);
  scan.lineEnd = reader.Ending();
  scan.identity = IdentityOf(reader.Status());

  int64_t lineNumber = 0;
  bool insideProcedure = false;
  while (!reader.AtEndOfFile()) {
    uint64_t lineStart = reader.Offset();
    std::string_view line = reader.ReadLineView();
    ++lineNumber;
    if (!line.empty()) ++scan.lineCount;
    if (!insideProcedure) {
      if (IsHeaderLine(line)) {
        scan.procedures.push_back({std::string(line), lineStart, 0, lineNumber});
        insideProcedure = true;
      }
    } else if (IsProcedureEnd(line)) {
      scan.procedures.back().endOffset = reader.Offset();
      insideProcedure = false;
    }
  }
  if (insideProcedure) {
    const Procedure& open = scan.procedures.back();
    RaiseError(kReadPastEnd,
               "line " + std::to_string(open.startLine) + ": " + MissingEndText(open.headerLine));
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
  for (const Procedure& procedure : headerLines)
    sortKeys.push_back(SortKeyOf(procedure.headerLine));
  return sortKeys;
}

std::string SummaryText(int64_t lineCount, int64_t procedureCount) {
  return NumberText(lineCount) + " lines and" + NumberText(procedureCount) +
         " Subs/Functions Found.";
}

void OpenScannedSource(LineReader& reader, const SourceScan& scan) {
  reader.OpenForReading(scan.sourceName);
  if (!SameIdentity(IdentityOf(reader.Status()), scan.identity)) {
    reader.Close();
    RaiseError(kPathFileAccessError, "the file changed while it was being organized");
  }
}

}  // namespace bastidy
