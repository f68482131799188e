#include "engine/job/organize_text.h"

#include <cstdint>
#include <memory>

#include "engine/diff/text_compare.h"
#include "engine/rules/default_reach.h"
#include "engine/scan/scan.h"
#include "engine/sort/ordering.h"
#include "engine/write/output_writer.h"
#include "text/mapped_file.h"

namespace bastidy {

namespace {

void Organize(std::string_view bytes, const std::string& name, const OrganizeOptions& options,
              OrganizedDocument& document) {
  auto file = std::make_unique<MappedFile>();
  file->HoldCopy(name, bytes);
  const size_t size = bytes.size();
  SourceScan scan = ScanOpenedSource(name, std::move(file), options.keepComments,
                                     SplitFor(size, ScanThreadBudget()));
  document.summary = SummaryText(scan.lineCount, scan.procedureCount);
  document.keptProcedureCount = scan.keptProcedureCount;
  if (scan.procedureCount == 0) {
    document.status = JobStatus::kNothingToOrganize;
    document.unchanged = true;
    return;
  }
  const std::vector<Procedure> inFileOrder = CollectHeaders(scan);
  std::vector<Procedure> sortedCopy;
  const bool inOrder = InSortedOrder(inFileOrder, scan.keyHeads);
  if (!inOrder) sortedCopy = SortedProcedures(inFileOrder, scan.keyHeads);
  const std::vector<Procedure>& sorted = inOrder ? inFileOrder : sortedCopy;
  CheckDefaultReach(scan, sorted);

  std::string text;
  text.reserve(size + size / 16 + 1024);
  LineWriter out;
  out.CollectInto(text, name, scan.lineEnd);
  bool endsBlank = false;
  WriteMainSection(scan, inFileOrder, out, {}, &endsBlank);
  WriteProcedures(scan, sorted, options.useDividers, out, {}, endsBlank);
  out.Close();
  // Organizing an organized text gives its own bytes.
  document.unchanged = scan.file->Bytes() == text;
  document.text = std::move(text);
  document.status = JobStatus::kOrganized;
}

}  // namespace

int64_t LineOfError(const BasicError& error) {
  const std::string& explanation = error.Explanation();
  if (!explanation.starts_with("line ")) return 0;
  int64_t line = 0;
  for (size_t i = 5; i < explanation.size() && explanation[i] >= '0' && explanation[i] <= '9';
       ++i) {
    if (line > INT64_MAX / 10 - 9) return 0;
    line = line * 10 + (explanation[i] - '0');
  }
  return line;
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
