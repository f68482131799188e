// One whole job, the same for both faces: refuse a source that replacing
// would destroy, scan, report the counts, sort, write, replace.
//
// The full-screen face fills the hooks with its status boxes and its Esc
// check; the command line leaves them empty.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/job/file_names.h"
#include "engine/write/output_writer.h"
#include "text/errors.h"
#include "text/text_file.h"

namespace bastidy {

inline constexpr std::string_view NothingToOrganizeText = "No SUBs/FUNCTIONs to Organize!";
inline constexpr std::string_view NothingChangedText = "; nothing was changed.";
inline constexpr std::string_view CancelledText = "Cancelled - Changes NOT Saved!";
inline constexpr std::string_view AlreadyOrganizedText = "already organized, left unchanged";

// What the user chose for a job; every face fills one.
struct OrganizeOptions {
  bool useDividers = false;  // a divider line before each procedure
  bool keepBackup = true;
  BackupStyle backupStyle = BackupStyle::kReplaceExtension;  // the backup's name
  // Each procedure's comment block moves with it.
  bool keepComments = false;
  // A source that is its own organized text is left as it is, no backup
  // made (kUnchanged); the command line asks for it.
  bool leaveOrganized = false;
};

// Called between the steps of a job; each may be empty.
struct JobHooks {
  std::function<void()> scanning;                           // before the scan
  std::function<void(const std::string& summary)> scanned;  // the counts, SummaryText
  std::function<void()> sorting;                            // before the sort
  std::function<void()> writing;                            // before the writing passes
  // Asked once per line or whole procedure written; true abandons the job.
  ShouldAbandon shouldAbandon;
};

enum class JobStatus { kOrganized, kUnchanged, kRefused, kNothingToOrganize, kCancelled, kFailed };

struct JobResult {
  JobStatus status = JobStatus::kFailed;
  std::string sourceName;          // the file the job works on (a link's target)
  std::string summary;             // SummaryText, once the scan has counted
  int64_t keptProcedureCount = 0;  // left in place inside conditional blocks
  // The completion message, NothingToOrganizeText, CancelledText, or what
  // failed or why the source was refused.
  std::string message;
  std::optional<BasicError> error;  // set when status is kRefused or kFailed
  // A failed replacement: the source changed while it was being organized,
  // or the original text is left under a name of the run (see
  // ReplaceResult).
  bool changedMeanwhile = false;
  std::string originalIn;
};

// Runs a job on `chosenName` (without "." it stands for its ".bas" twin,
// ResolveSourceName; a symbolic link is followed to the file it names). A
// source that is its own backup or is named like a work file is refused
// before it is read, after the leftovers of killed runs beside it are
// removed; one whose organized text would mean something else (a
// conditional block never closed, default types that would reach other
// procedures) before anything is written. Raises the numbered
// errors of the scan and the writing passes; a work file begun is removed
// first. The replacement never raises (its failure is in the result).
JobResult RunOrganizeJob(const std::string& chosenName, const OrganizeOptions& options,
                         const JobHooks& hooks = {});

// RunOrganizeJob that never raises: an error ends the job as kFailed with
// the error's explanation. A failure leaves the source (and an old backup)
// as they were.
JobResult OrganizeInPlace(const std::string& chosenName, const OrganizeOptions& options,
                          const JobHooks& hooks = {});

struct OrganizedText {
  int64_t procedureCount = 0;
  LineEnd lineEnd = LineEnd::kCrLf;
};

// Sorts the procedures of `scan` (refusing, before anything is written, an
// order that would change the program's meaning) and writes its organized
// text to `out`.
void WriteOrganizedScan(SourceScan& scan, bool useDividers, OutputSink& out);

// Writes the organized text of `sourceName` to the descriptor `fd`, changing
// no file. A file without procedures is copied byte for byte. Raises the
// numbered errors of the scan and the writing passes.
OrganizedText WriteOrganizedText(const std::string& sourceName, const OrganizeOptions& options,
                                 int fd, const std::string& outputName);

// Whether the source is organized (its bytes are its organized text),
// without that text being written anywhere: the writing passes
// compare what they make with the file's bytes as they go, and stop at the
// first difference that settles it. Raises what WriteOrganizedText raises.
bool SourceIsOrganized(const std::string& sourceName, const OrganizeOptions& options);

}  // namespace bastidy
