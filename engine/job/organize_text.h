// The job on a text held in memory (a document an editor has open): the
// same scan, sort and writing passes as for a file, with the organized text
// collected in memory. No file is read or written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/job/organize.h"
#include "text/errors.h"

namespace bastidy {

struct OrganizedDocument {
  // kOrganized when there is an organized text, kNothingToOrganize for a
  // text without procedures (it stays as it is), kRefused or kFailed with
  // the error.
  JobStatus status = JobStatus::kFailed;
  std::string text;  // the organized text, for kOrganized
  // The text is organized already: organizing gives its own bytes, so no
  // edit is needed.
  bool unchanged = false;
  std::string summary;  // SummaryText, once the scan has counted
  int64_t keptProcedureCount = 0;
  std::optional<BasicError> error;
};

// Organizes `bytes` as the text of `name` (for messages) with `options`
// (its backup setting is not used: nothing is replaced). Never raises but
// for lack of memory.
OrganizedDocument OrganizeDocument(std::string_view bytes, const std::string& name,
                                   const OrganizeOptions& options);

// The line an error's explanation starts with («line 40: DEFSTR A-Z ...»,
// «line 3 is longer ...»); 0 when it names none.
int64_t LineOfError(const BasicError& error);

}  // namespace bastidy
