/*
 * Carries one source through scan, sort, the two writing passes and the replacement of the
 * original. RunOrganizeJob does so in place through a work file, and OrganizeInPlace wraps it to
 * turn a BasicError into a failed result. WriteOrganizedText shares the scan, sort and passes but
 * writes to a descriptor and replaces nothing.
 */
#include "organizer/organize.h"

#include "organizer/file_names.h"
#include "organizer/ordering.h"
#include "organizer/replace_original.h"
#include "organizer/scan.h"

namespace bastidy {

namespace {

// HeaderLines in the order in which the procedures are written; the keys
// are read from the header lines, so no list of them is held.
std::vector<Procedure> SortedHeaderLines(SourceScan& scan) {
  std::vector<Procedure> headerLines = CollectHeaders(scan);
  SortProcedures(headerLines);
  return headerLines;
}

// The main section must come out first; when it is abandoned, && keeps the second pass from
// starting. False means cancelled, while errors travel as exceptions.
bool WritePasses(const SourceScan& scan, const std::vector<Procedure>& headerLines,
                 bool useDividers, LineWriter& work, const ShouldAbandon& shouldAbandon) {
  return WriteMainSection(scan, headerLines, work, shouldAbandon) == PassResult::kDone &&
         WriteProcedures(scan, headerLines, useDividers, work, shouldAbandon) == PassResult::kDone;
}

// Hooks are optional, and calling an empty std::function would throw.
void Call(const std::function<void()>& hook) {
  if (hook) hook();
}

}  // namespace

JobResult RunOrganizeJob(const std::string& chosenName, const OrganizeOptions& options,
                         const JobHooks& hooks) {
  JobResult result;
  result.sourceName = TargetOf(ResolveSourceName(chosenName));
  const std::string& sourceName = result.sourceName;

  try {
    CheckSourceCanBeReplaced(sourceName, options.keepBackup);
  } catch (const BasicError& error) {
    // Only this number becomes a refusal; other errors, such as a source that cannot be found, go
    // on to the caller.
    if (error.Number() != kPathFileAccessError) throw;
    result.status = JobStatus::kRefused;
    result.message = error.Explanation() + std::string(NothingChangedText);
    result.error = error;
    return result;
  }

  Call(hooks.scanning);
  SourceScan scan = ScanSource(sourceName);
  result.summary = SummaryText(scan.lineCount, scan.procedureCount);
  if (hooks.scanned) hooks.scanned(result.summary);
  // Returns before a work file exists, so the source and an old backup stay as they are.
  if (scan.procedureCount == 0) {
    result.status = JobStatus::kNothingToOrganize;
    result.message = NothingToOrganizeText;
    return result;
  }

  Call(hooks.sorting);
  // These entries point into the scan's text, so the scan has to outlive both writing passes.
  std::vector<Procedure> headerLines = SortedHeaderLines(scan);

  LineWriter work;
  CreateWorkFile(work, sourceName, scan.lineEnd, options.keepBackup);
  Call(hooks.writing);
  try {
    if (!WritePasses(scan, headerLines, options.useDividers, work, hooks.shouldAbandon)) {
      // The pass that was abandoned has removed the work file.
      result.status = JobStatus::kCancelled;
      result.message = CancelledText;
      return result;
    }
  } catch (...) {
    // Ctrl-C, a full disk, a source that changed: no half-written work file
    // is left behind, and the source was never touched.
    AbandonWrite(work);
    throw;
  }

  // Reached only after both passes are done, with the work file still open, because its
  // permissions and sync need the descriptor. It stands outside the try since it reports a failed
  // step in its result and cleans up by itself.
  ReplaceResult replaced = ReplaceOriginal(work, sourceName, options.keepBackup);
  result.status = replaced.ok ? JobStatus::kOrganized : JobStatus::kFailed;
  result.message = replaced.message;
  result.error = replaced.error;
  return result;
}

JobResult OrganizeInPlace(const std::string& chosenName, const OrganizeOptions& options,
                          const JobHooks& hooks) {
  try {
    return RunOrganizeJob(chosenName, options, hooks);
  } catch (const BasicError& error) {
    JobResult result;
    result.status = JobStatus::kFailed;
    result.sourceName = TargetOf(SourceNameOf(chosenName));
    result.message = error.Explanation() + std::string(NothingChangedText);
    result.error = error;
    return result;
  }
}

OrganizedText WriteOrganizedText(const std::string& sourceName, const OrganizeOptions& options,
                                 int fd, const std::string& outputName) {
  SourceScan scan = ScanSource(sourceName);
  OrganizedText organized{scan.procedureCount, scan.lineEnd, 0};
  LineWriter out;
  out.UseDescriptor(fd, outputName, scan.lineEnd);
  if (scan.procedureCount == 0) {
    out.WriteBytes(scan.file->Bytes());
  } else {
    std::vector<Procedure> headerLines = SortedHeaderLines(scan);
    WriteMainSection(scan, headerLines, out);
    // Taken between the two passes, so the procedures are not counted; it stays 0 when there are
    // none and the bytes are copied as they are.
    organized.mainSectionBytes = out.BytesWritten();
    WriteProcedures(scan, headerLines, options.useDividers, out);
  }
  out.Close();
  return organized;
}

}  // namespace bastidy
