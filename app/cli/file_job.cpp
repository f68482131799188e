/*
 * Takes one file from task to FileOutcome and exit status. RunFileTask chooses the path by mode:
 * the file is rewritten in place, listed, or organized elsewhere for --stdout, --check and --diff.
 * Text for the user goes to the stream passed in, except that --stdout writes straight to the
 * descriptor. A failure arrives either as a job status or as a raised error, and both end in
 * FailureOutcome, so they reach the run report in one form.
 */
#include "app/cli/file_job.h"

#include <new>
#include <optional>

#include "app/cli/error_table.h"
#include "app/cli/list_file.h"
#include "engine/diff/text_compare.h"
#include "engine/job/file_names.h"
#include "engine/job/scratch_file.h"
#include "text/errors.h"
#include "text/mapped_file.h"
#include "text/shown_name.h"

namespace bastidy {

namespace {

// " 2 procedures inside conditional blocks left in place." after the counts,
// when there were any.
std::string KeptProceduresText(int64_t kept) {
  // An empty string for zero lets the caller append the result without a test of its own.
  if (kept == 0) return "";
  return " " + std::to_string(kept) +
         (kept == 1 ? " procedure inside a conditional block left in place."
                    : " procedures inside conditional blocks left in place.");
}

// A cancelled job, and one with nothing to organize, count as unchanged. The cases are listed
// without a default, so that a compiler warning can point out a status added later.
FileOutcome::Kind KindOf(JobStatus status) {
  switch (status) {
    case JobStatus::kOrganized:
      return FileOutcome::Kind::kOrganized;
    case JobStatus::kRefused:
      return FileOutcome::Kind::kRefused;
    case JobStatus::kFailed:
      return FileOutcome::Kind::kFailed;
    case JobStatus::kUnchanged:
    case JobStatus::kNothingToOrganize:
    case JobStatus::kCancelled:
      break;
  }
  return FileOutcome::Kind::kUnchanged;
}

int OrganizeOneInPlace(const FileTask& task, FileOutcome& outcome) {
  JobResult result = OrganizeInPlace(task.file, task.options);
  // An empty summary drops the kept procedures too, as that sentence only makes sense after the
  // counts.
  const std::string counts =
      result.summary.empty() ? "" : result.summary + KeptProceduresText(result.keptProcedureCount);
  if (result.status == JobStatus::kFailed || result.status == JobStatus::kRefused) {
    // This replaces the whole outcome, so the counts have to be set after it. A result without an
    // error gets number 0, which prints as no number.
    outcome = FailureOutcome(task.display, result.error ? result.error->Number() : 0,
                             result.message, result.status == JobStatus::kRefused);
    outcome.counts = counts;
    return kExitFileFailed;
  }
  outcome.kind = KindOf(result.status);
  outcome.counts = counts;
  outcome.message = result.message;
  return kExitFine;
}

// The file a diff names: standard input by --stdin-filename, else "-".
std::string DiffNameOf(const FileTask& task, const std::string& sourceName) {
  if (task.file != "-") return sourceName;
  // The placeholder for unnamed input is meant for messages; in a diff header "-" takes its place.
  return task.display == kStandardInputName ? "-" : task.display;
}

// --stdout, --check and --diff: the organized text is made without touching
// the file; standard input is first kept in a scratch file.
int OrganizeOneUnchanged(const FileTask& task, const FileJobSettings& settings, std::ostream& out,
                         FileOutcome& outcome) {
  const bool fromInput = task.file == "-";
  // Declared outside the branch because the scratch file must last until the end of the function:
  // sourceName is its name, and the file is opened again through it below.
  std::optional<ScratchFile> input;
  if (fromInput) {
    input.emplace();
    input->FillFrom(STDIN_FILENO);
  }
  const std::string sourceName = fromInput ? input->Name() : ResolveSourceName(task.file);
  if (settings.mode == CommandMode::kStdout) {
    // The organized text goes to the descriptor, past the stream's buffer. Without the flush, text
    // already waiting in the stream could come out after it.
    out.flush();
    WriteOrganizedText(sourceName, task.options, STDOUT_FILENO, "standard output");
    return kExitFine;
  }

  bool organized = false;
  if (settings.mode == CommandMode::kCheck) {
    organized = SourceIsOrganized(sourceName, task.options);
  } else {
    // The scratch output lives to the end of this block, so it is still there while it is mapped
    // and compared.
    ScratchFile output;
    WriteOrganizedText(sourceName, task.options, output.Descriptor(), output.Name());
    MappedFile original;
    MappedFile result;
    original.Open(sourceName);
    result.Open(output.Name());
    // The names in the headers are shown as in messages, so that no control
    // byte of one reaches the terminal (ordinary names are as they are).
    organized =
        !PrintUnifiedDiff(original.Bytes(), result.Bytes(),
                          ShownName(DiffPathOf(DiffNameOf(task, sourceName))), settings.color, out);
  }
  // A difference is a result and no failure: it has its own kind and its own exit status.
  outcome.kind = organized ? FileOutcome::Kind::kUnchanged : FileOutcome::Kind::kWouldOrganize;
  outcome.message = organized ? "organized" : "not organized";
  return organized ? kExitFine : kExitChangesFound;
}

}  // namespace

FileOutcome FailureOutcome(const std::string& path, int error, const std::string& explanation,
                           bool refused) {
  FileOutcome outcome;
  outcome.kind = refused ? FileOutcome::Kind::kRefused : FileOutcome::Kind::kFailed;
  outcome.path = path;
  outcome.error = error;
  const ExplainedLine explained = LineOfExplanation(explanation);
  outcome.line = static_cast<int>(explained.line);
  std::string message(explained.rest);
  // The advice starts with a space and follows as a sentence of its own, so the message has to end
  // in a full stop first.
  if (!message.ends_with('.')) message += '.';
  outcome.message = message + AdviceFor(error);
  return outcome;
}

int RunFileTask(const FileTask& task, const FileJobSettings& settings, std::ostream& out,
                FileOutcome& outcome) {
  // The outcome starts afresh, so a reused one carries nothing over. The path is set here for the
  // modes that fill in only part of it.
  outcome = FileOutcome{};
  outcome.path = task.display;
  try {
    if (settings.mode == CommandMode::kInPlace) return OrganizeOneInPlace(task, outcome);
    // --list prints each file, and what would stop organizing it, itself.
    if (settings.mode == CommandMode::kList) {
      // The outcome stays kUnchanged even when the listing returns kExitFileFailed, since the
      // problem has been printed with the file. The status alone carries that failure to the
      // caller.
      return ListOneFile(task, settings.format, out, *settings.totals);
    }
    return OrganizeOneUnchanged(task, settings, out, outcome);
  } catch (const BasicError& error) {
    outcome =
        FailureOutcome(task.display, error.Number(),
                       error.Explanation() + std::string(NothingChangedText), error.IsRefusal());
  } catch (const std::bad_alloc&) {
    outcome = FailureOutcome(task.display, kOutOfMemory,
                             "out of memory" + std::string(NothingChangedText));
  }
  return kExitFileFailed;
}

}  // namespace bastidy
