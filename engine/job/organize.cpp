#include "engine/job/organize.h"

#include <algorithm>

#include "engine/job/file_names.h"
#include "engine/job/replace_original.h"
#include "engine/job/work_file.h"
#include "engine/rules/default_reach.h"
#include "engine/rules/setting_reach.h"
#include "engine/scan/scan.h"
#include "engine/sort/ordering.h"
#include "engine/thread_budget.h"
#include "engine/write/job_output.h"

namespace bastidy {

namespace {

// The procedures in file order, as the main section meets them, and in the
// order in which they are written; the sort takes the heads of
// the keys the scan worked out, or reads them from the header lines, so no
// list of keys is held. A source whose default types that order would
// change is refused here. Procedures that already stand in the written
// order (an organized source) are not copied into it.
struct ProcedureLists {
  std::vector<Procedure> inFileOrder;
  std::vector<Procedure> sortedCopy;  // empty when inOrder
  bool inOrder = false;

  const std::vector<Procedure>& Sorted() const { return inOrder ? inFileOrder : sortedCopy; }
};

// Only where its default-type or setting statements would reach, or its
// DATA would be read, does the sort refuse a source; without any of them,
// the sort always succeeds.
bool SortMayRefuse(const SourceScan& scan) {
  return !scan.typeDefaults.statements.empty() || !scan.settings.statements.empty() ||
         !scan.settings.data.empty();
}

void SortProcedureLists(const SourceScan& scan, ProcedureLists& lists) {
  lists.inOrder = InSortedOrder(lists.inFileOrder, scan.sortKeyHeads);
  if (!lists.inOrder) lists.sortedCopy = SortedProcedures(lists.inFileOrder, scan.sortKeyHeads);
  CheckDefaultReach(scan, lists.Sorted());
  CheckSettingReach(scan, lists.Sorted());
  CheckDataOrder(scan, lists.Sorted());
}

ProcedureLists SortedProcedureLists(SourceScan& scan) {
  ProcedureLists lists;
  lists.inFileOrder = TakeProcedures(scan);
  SortProcedureLists(scan, lists);
  return lists;
}

// Both writing passes: the main section, then the procedures in their
// sorted order. False when abandoned.
bool WritePasses(const SourceScan& scan, const ProcedureLists& procedureLists, bool useDividers,
                 OutputSink& work, const ShouldAbandon& shouldAbandon = {}) {
  WrittenEnd mainEnd;
  if (WriteMainSection(scan, procedureLists.inFileOrder, work, shouldAbandon, &mainEnd) !=
      PassResult::kDone) {
    return false;
  }
  return WriteProcedures(scan, procedureLists.Sorted(), useDividers, work, shouldAbandon,
                         mainEnd) == PassResult::kDone;
}

}  // namespace

void WriteOrganizedScan(SourceScan& scan, bool useDividers, OutputSink& out) {
  WritePasses(scan, SortedProcedureLists(scan), useDividers, out);
}

namespace {

// Whether the source's bytes are its organized text: the writing passes
// compare what they make with them as they go, and stop at the first
// difference. The main section is the source's first bytes, the procedures
// the rest. With `sortAfterMain` the headers are sorted only once the main
// section has matched.
bool MatchesOrganizedText(const SourceScan& scan, ProcedureLists& procedureLists, bool useDividers,
                          bool sortAfterMain) {
  const std::string_view original = scan.file->Bytes();
  JobOutput main = JobOutput::ComparedWith(original);
  WrittenEnd mainEnd;
  const bool mainDone = WriteMainSection(
                            scan, procedureLists.inFileOrder, main.Sink(),
                            [&] { return !main.StillMatching(); }, &mainEnd) == PassResult::kDone;
  const uint64_t mainBytes = main.Sink().BytesWritten();
  if (!mainDone || !main.StillMatching()) return false;
  if (sortAfterMain) SortProcedureLists(scan, procedureLists);

  const std::string_view rest = original.substr(mainBytes);
  JobOutput procedures = JobOutput::ComparedWith(rest);
  const bool done = WriteProcedures(
                        scan, procedureLists.Sorted(), useDividers, procedures.Sink(),
                        [&] { return !procedures.StillMatching(); }, mainEnd) == PassResult::kDone;
  return done && procedures.MatchingBytes() == rest.size() &&
         procedures.Sink().BytesWritten() == rest.size();
}

JobResult& Refused(JobResult& result, const BasicError& error) {
  result.status = JobStatus::kRefused;
  result.message = error.Explanation() + std::string(NothingChangedText);
  result.error = error;
  return result;
}

void Call(const std::function<void()>& hook) {
  if (hook) hook();
}

// A source cut short while it is copied reads as zeros from the cut on, so a
// writing pass may fail on them (an endless line, say). What went wrong then
// is that another program changed the file, and that is the error raised.
void RaiseIfChanged(const SourceScan& scan) {
  scan.file->CheckUnchanged();
}

// The job, filling `result` as it goes: what it has found out before an
// error (the file's name, the counts) stays there for the report.
JobResult& RunJob(const std::string& chosenName, const OrganizeOptions& options,
                  const JobHooks& hooks, JobResult& result) {
  result.sourceName = TargetOf(ResolveSourceName(chosenName));
  const std::string& sourceName = result.sourceName;

  try {
    CheckSourceCanBeReplaced(sourceName, options.keepBackup, options.backupStyle);
  } catch (const BasicError& error) {
    if (error.Number() != kPathFileAccessError) throw;
    return Refused(result, error);
  }

  RemoveLeftoversBeside(sourceName);
  SourceScan scan;
  ProcedureLists procedureLists;
  try {
    Call(hooks.scanning);
    scan = ScanSource(sourceName, options.keepComments);
    result.summary = SummaryText(scan.lineCount, scan.procedureCount);
    result.keptProcedureCount = scan.keptProcedureCount;
    if (hooks.scanned) hooks.scanned(result.summary);
    if (scan.procedureCount == 0) {
      result.status = JobStatus::kNothingToOrganize;
      result.message = NothingToOrganizeText;
      return result;
    }

    Call(hooks.sorting);
    procedureLists = SortedProcedureLists(scan);
  } catch (const BasicError& error) {
    if (!error.IsRefusal()) throw;
    return Refused(result, error);
  }
  if (options.leaveOrganized &&
      MatchesOrganizedText(scan, procedureLists, options.useDividers, false)) {
    result.status = JobStatus::kUnchanged;
    result.message = AlreadyOrganizedText;
    return result;
  }

  LineWriter work;
  CreateWorkFile(work, sourceName, options.keepBackup, options.backupStyle);
  JobOutput output = JobOutput::ToFile(work);
  Call(hooks.writing);
  try {
    if (!WritePasses(scan, procedureLists, options.useDividers, output.Sink(),
                     hooks.shouldAbandon)) {
      // The pass that was abandoned has removed the work file.
      result.status = JobStatus::kCancelled;
      result.message = CancelledText;
      return result;
    }
  } catch (const BasicError& error) {
    // A full disk, a source that changed, a text the passes refuse: no
    // half-written work file is left behind, and the source was never
    // touched.
    AbandonWrite(work);
    RaiseIfChanged(scan);
    if (error.IsRefusal()) return Refused(result, error);
    throw;
  } catch (...) {
    // Ctrl-C.
    AbandonWrite(work);
    throw;
  }

  ReplaceResult replaced =
      ReplaceOriginal(work, *scan.file, sourceName, options.keepBackup, options.backupStyle);
  result.status = replaced.ok ? JobStatus::kOrganized : JobStatus::kFailed;
  result.message = replaced.message;
  result.error = replaced.error;
  result.changedMeanwhile = replaced.changedMeanwhile;
  result.originalIn = replaced.originalIn;
  return result;
}

}  // namespace

JobResult RunOrganizeJob(const std::string& chosenName, const OrganizeOptions& options,
                         const JobHooks& hooks) {
  JobResult result;
  return RunJob(chosenName, options, hooks, result);
}

JobResult OrganizeInPlace(const std::string& chosenName, const OrganizeOptions& options,
                          const JobHooks& hooks) {
  JobResult result;
  try {
    return RunJob(chosenName, options, hooks, result);
  } catch (const BasicError& error) {
    result.status = JobStatus::kFailed;
    // A name that stands for no single file fails before it is resolved.
    if (result.sourceName.empty()) result.sourceName = TargetOf(SourceNameOf(chosenName));
    result.message = error.Explanation() + std::string(NothingChangedText);
    result.error = error;
    return result;
  }
}

OrganizedText WriteOrganizedText(const std::string& sourceName, const OrganizeOptions& options,
                                 int fd, const std::string& outputName) {
  SourceScan scan = ScanSource(sourceName, options.keepComments);
  OrganizedText organized{scan.procedureCount, scan.lineEnd};
  LineWriter file;
  file.UseDescriptor(fd, outputName);
  JobOutput output = JobOutput::ToFile(file);
  OutputSink& out = output.Sink();
  if (scan.procedureCount == 0) {
    out.Write(scan.file->Bytes());
  } else {
    // The sort comes first: a refusal must come before anything is written.
    const ProcedureLists procedureLists = SortedProcedureLists(scan);
    try {
      WritePasses(scan, procedureLists, options.useDividers, out);
    } catch (const BasicError&) {
      RaiseIfChanged(scan);
      throw;
    }
  }
  file.Close();
  // What was written is the text of one moment of the file, not a mixture.
  scan.file->CheckUnchanged();
  return organized;
}

bool SourceIsOrganized(const std::string& sourceName, const OrganizeOptions& options) {
  SourceScan scan = ScanSource(sourceName, options.keepComments);
  // Without procedures the text passes through as it is.
  if (scan.procedureCount == 0) return true;
  ProcedureLists procedureLists;
  procedureLists.inFileOrder = TakeProcedures(scan);
  // A source the sort cannot refuse whose main section already differs is
  // not organized, and needs no sort to say so.
  const bool sortMayRefuse = SortMayRefuse(scan);
  if (sortMayRefuse) SortProcedureLists(scan, procedureLists);
  return MatchesOrganizedText(scan, procedureLists, options.useDividers, !sortMayRefuse);
}

}  // namespace bastidy
