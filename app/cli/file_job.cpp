#include "app/cli/file_job.h"

#include <unistd.h>

#include <new>
#include <optional>

#include "engine/diff/text_compare.h"
#include "engine/job/file_names.h"
#include "engine/job/scratch_file.h"
#include "text/errors.h"
#include "text/mapped_file.h"

namespace bastidy {

namespace {

// What the user can do about an error, where its number says it.
std::string AdviceFor(int number) {
  switch (number) {
    case kStringTooLong:
      return " Split the long line and run again.";
    case kFileNotFound:
    case kPathNotFound:
      return " Check the file name.";
    case kDiskFull:
      return " Free some disk space and run again.";
    case kReadPastEnd:
      return " Add the missing end line and run again.";
    default:
      return "";
  }
}

// " 2 procedures inside conditional blocks left in place." after the counts,
// when there were any.
std::string KeptProceduresText(int64_t kept) {
  if (kept == 0) return "";
  return " " + std::to_string(kept) +
         (kept == 1 ? " procedure inside a conditional block left in place."
                    : " procedures inside conditional blocks left in place.");
}

int OrganizeOneInPlace(const FileTask& task, const FileJobSettings& settings, std::ostream& out,
                       std::ostream& err, bool* organized) {
  JobResult result = OrganizeInPlace(task.file, task.options);
  if (organized) *organized = result.status == JobStatus::kOrganized;
  if (!result.summary.empty() && !settings.quiet) {
    out << task.display << ':' << result.summary << KeptProceduresText(result.keptProcedureCount)
        << '\n';
  }
  if (result.status == JobStatus::kFailed || result.status == JobStatus::kRefused) {
    out.flush();
    ReportFileError(*result.error, task.display, result.message, err);
    return kExitFileFailed;
  }
  if (!settings.quiet) out << task.display << ": " << result.message << '\n';
  return kExitFine;
}

// The file a diff names: standard input by --stdin-filename, else "-".
std::string DiffNameOf(const FileTask& task, const std::string& sourceName) {
  if (task.file != "-") return sourceName;
  return task.display == kStandardInputName ? "-" : task.display;
}

// --stdout, --check and --diff: the organized text is made without touching
// the file; standard input is first kept in a scratch file.
int OrganizeOneUnchanged(const FileTask& task, const FileJobSettings& settings, std::ostream& out) {
  const bool fromInput = task.file == "-";
  std::optional<ScratchFile> input;
  if (fromInput) {
    input.emplace();
    input->FillFrom(STDIN_FILENO);
  }
  const std::string sourceName = fromInput ? input->Name() : ResolveSourceName(task.file);
  if (settings.mode == CommandMode::kStdout) {
    out.flush();
    WriteOrganizedText(sourceName, task.options, STDOUT_FILENO, "standard output");
    return kExitFine;
  }

  if (settings.mode == CommandMode::kCheck) {
    if (SourceIsOrganized(sourceName, task.options)) return kExitFine;
    if (!settings.quiet) out << task.display << ": not organized\n";
    return kExitChangesFound;
  }

  ScratchFile output;
  WriteOrganizedText(sourceName, task.options, output.Descriptor(), output.Name());
  MappedFile original;
  MappedFile result;
  original.Open(sourceName);
  result.Open(output.Name());
  if (!PrintUnifiedDiff(original.Bytes(), result.Bytes(), DiffNameOf(task, sourceName),
                        settings.color, out)) {
    return kExitFine;
  }
  return kExitChangesFound;
}

}  // namespace

std::string FailureLine(const std::string& display, const std::string& message, int number) {
  std::string line = display + ": " + message;
  if (!line.ends_with('.')) line += '.';
  return line + AdviceFor(number);
}

void ReportFileError(const BasicError& error, const std::string& display,
                     const std::string& message, std::ostream& err) {
  err << ErrorReportLine(error) << '\n' << FailureLine(display, message, error.Number()) << '\n';
}

int RunFileTask(const FileTask& task, const FileJobSettings& settings, std::ostream& out,
                std::ostream& err, bool* organized) {
  if (organized) *organized = false;
  try {
    if (settings.mode == CommandMode::kInPlace) {
      return OrganizeOneInPlace(task, settings, out, err, organized);
    }
    return OrganizeOneUnchanged(task, settings, out);
  } catch (const BasicError& error) {
    out.flush();
    ReportFileError(error, task.display, error.Explanation() + std::string(NothingChangedText),
                    err);
  } catch (const std::bad_alloc&) {
    out.flush();
    ReportFileError(BasicError(kOutOfMemory, 0, "out of memory"), task.display,
                    "out of memory" + std::string(NothingChangedText), err);
  }
  return kExitFileFailed;
}

}  // namespace bastidy
