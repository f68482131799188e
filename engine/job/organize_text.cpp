/*
 * Fills one OrganizedDocument step by step, so an error raised after the scan still leaves the
 * summary and kept count for the caller. Organize runs the passes and lets errors through;
 * OrganizeDocument catches each BasicError and turns it into a status.
 */
#include "engine/job/organize_text.h"

#include <cstdint>
#include <memory>

#include "engine/diff/text_compare.h"
#include "engine/scan/scan.h"
#include "text/output_sink.h"

namespace bastidy {

namespace {

void Organize(std::string_view bytes, const std::string& name, const OrganizeOptions& options,
              OrganizedDocument& document) {
  SourceScan scan = ScanSourceText(name, bytes, options.keepComments);
  document.summary = SummaryText(scan.lineCount, scan.procedureCount);
  document.keptProcedureCount = scan.keptProcedureCount;
  if (scan.procedureCount == 0) {
    document.status = JobStatus::kNothingToOrganize;
    document.unchanged = true;
    return;
  }
  std::string text;
  // Leaves room for growth, so that appending seldom reallocates: 16,000 bytes of source reserve
  // 16,000 + 1,000 + 1,024 = 18,024.
  text.reserve(bytes.size() + bytes.size() / 16 + 1024);
  CollectingSink out(text);
  WriteOrganizedScan(scan, options.useDividers, out);
  // Organizing an organized text gives its own bytes.
  document.unchanged = scan.file->Bytes() == text;
  // Must follow the comparison above, since the move leaves `text` with unspecified contents.
  document.text = std::move(text);
  document.status = JobStatus::kOrganized;
}

}  // namespace

int64_t LineOfError(const BasicError& error) {
  return LineOfExplanation(error.Explanation()).line;
}

OrganizedDocument OrganizeDocument(std::string_view bytes, const std::string& name,
                                   const OrganizeOptions& options) {
  OrganizedDocument document;
  try {
    Organize(bytes, name, options, document);
  } catch (const BasicError& error) {
    document.status = error.IsRefusal() ? JobStatus::kRefused : JobStatus::kFailed;
    document.text.clear();
    document.error = error;
  }
  return document;
}

}  // namespace bastidy
