#include "engine/job/organize.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "engine/job/file_names.h"
#include "engine/job/replace_original.h"
#include "engine/job/work_file.h"
#include "engine/rules/default_reach.h"
#include "engine/scan/scan.h"
#include "engine/sort/ordering.h"
#include "platform/helper_threads.h"

namespace bastidy {

namespace {

// HeaderLines in file order, as the main section meets them, and in the
// order in which the procedures are written; the sort takes the heads of
// the keys the scan worked out, or reads them from the header lines, so no
// list of keys is held. A source whose default types that order would
// change is refused here. Procedures that already stand in the written
// order (an organized source) are not copied into it.
struct HeaderLists {
  std::vector<Procedure> inFileOrder;
  std::vector<Procedure> sortedCopy;  // empty when inOrder
  bool inOrder = false;

  const std::vector<Procedure>& Sorted() const { return inOrder ? inFileOrder : sortedCopy; }
};

// Only where its default-type statements would reach does the sort refuse
// a source; without any, the sort always succeeds.
bool SortMayRefuse(const SourceScan& scan) {
  return !scan.typeDefaults.statements.empty();
}

void SortHeaderLines(const SourceScan& scan, HeaderLists& lists) {
  lists.inOrder = InSortedOrder(lists.inFileOrder, scan.keyHeads);
  if (!lists.inOrder) lists.sortedCopy = SortedProcedures(lists.inFileOrder, scan.keyHeads);
  CheckDefaultReach(scan, lists.Sorted());
}

HeaderLists SortedHeaderLines(SourceScan& scan) {
  HeaderLists lists;
  lists.inFileOrder = CollectHeaders(scan);
  SortHeaderLines(scan, lists);
  return lists;
}

// The writers copy scattered procedures into their buffers on up to four
// threads besides the calling one (LineWriter::GatherOnThreads), within the
// scan's share of the cores: more do not copy faster than one thread writes.
int WritingThreads() {
  return std::min(ScanThreadBudget(), 5);
}

// A writer of the organized text: its copying helpers, and room for about
// the source's size.
void PrepareWriter(LineWriter& writer, const SourceScan& scan) {
  writer.GatherOnThreads(WritingThreads());
  writer.ExpectBytes(scan.file->Bytes().size());
}

// From this many procedures on, the sort takes long enough (about 0.1 ms
// per thousand) to pay for starting a helper.
constexpr int64_t kSortAlongsideFrom = 4096;

// The headers in file order, sorted while the main section is written to
// `out`, which does not wait for the sort: the calling thread sorts, and a
// helper, or the calling thread once the sort is done if no helper has come
// by then, writes the main section. Only for a source the sort cannot
// refuse (SortMayRefuse): a refusal must come before anything is written.
HeaderLists SortWhileWritingMainSection(SourceScan& scan, LineWriter& out, bool& endsBlank) {
  HeaderLists lists;
  lists.inFileOrder = CollectHeaders(scan);
  std::atomic<int> next{0};
  std::exception_ptr failures[2];
  auto work = [&] {
    for (int task = next++; task < 2; task = next++) {
      try {
        if (task == 0) {
          SortHeaderLines(scan, lists);
        } else {
          WriteMainSection(scan, lists.inFileOrder, out, {}, &endsBlank);
        }
      } catch (...) {
        failures[task] = std::current_exception();
      }
    }
  };
  RunWithHelpers(1, work);
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return lists;
}

// Whether the source's bytes are its organized text: the writing passes
// compare what they make with them as they go, and stop at the first
// difference. The main section is the source's first bytes, the procedures
// the rest. With `sortAfterMain` the headers are sorted only once the main
// section has matched.
bool MatchesOrganizedText(const SourceScan& scan, const std::string& name, HeaderLists& headerLines,
                          bool useDividers, bool sortAfterMain) {
  const std::string_view original = scan.file->Bytes();
  LineWriter main;
  main.CompareWith(original, name, scan.lineEnd);
  bool endsBlank = false;
  const bool mainDone = WriteMainSection(
                            scan, headerLines.inFileOrder, main,
                            [&] { return main.MatchingBytes() < main.BytesWritten(); },
                            &endsBlank) == PassResult::kDone;
  const uint64_t mainBytes = main.BytesWritten();
  if (!mainDone || main.MatchingBytes() < mainBytes) return false;
  if (sortAfterMain) SortHeaderLines(scan, headerLines);

  const std::string_view rest = original.substr(mainBytes);
  LineWriter procedures;
  procedures.CompareWith(rest, name, scan.lineEnd);
  const bool done = WriteProcedures(
                        scan, headerLines.Sorted(), useDividers, procedures,
                        [&] { return procedures.MatchingBytes() < procedures.BytesWritten(); },
                        endsBlank) == PassResult::kDone;
  return done && procedures.MatchingBytes() == rest.size() &&
         procedures.BytesWritten() == rest.size();
}

JobResult& Refused(JobResult& result, const BasicError& error) {
  result.status = JobStatus::kRefused;
  result.message = error.Explanation() + std::string(NothingChangedText);
  result.error = error;
  return result;
}

bool WritePasses(const SourceScan& scan, const HeaderLists& headerLines, bool useDividers,
                 LineWriter& work, const ShouldAbandon& shouldAbandon) {
  bool endsBlank = false;
  return WriteMainSection(scan, headerLines.inFileOrder, work, shouldAbandon, &endsBlank) ==
             PassResult::kDone &&
         WriteProcedures(scan, headerLines.Sorted(), useDividers, work, shouldAbandon, endsBlank) ==
             PassResult::kDone;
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
  HeaderLists headerLines;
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
    headerLines = SortedHeaderLines(scan);
  } catch (const BasicError& error) {
    if (!error.IsRefusal()) throw;
    return Refused(result, error);
  }
  if (options.leaveOrganized &&
      MatchesOrganizedText(scan, sourceName, headerLines, options.useDividers, false)) {
    result.status = JobStatus::kUnchanged;
    result.message = AlreadyOrganizedText;
    return result;
  }

  LineWriter work;
  CreateWorkFile(work, sourceName, scan.lineEnd, options.keepBackup, options.backupStyle);
  PrepareWriter(work, scan);
  Call(hooks.writing);
  try {
    if (!WritePasses(scan, headerLines, options.useDividers, work, hooks.shouldAbandon)) {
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
  OrganizedText organized{scan.procedureCount, scan.lineEnd, 0};
  LineWriter out;
  out.UseDescriptor(fd, outputName, scan.lineEnd);
  PrepareWriter(out, scan);
  if (scan.procedureCount == 0) {
    out.WriteBytes(scan.file->Bytes());
  } else {
    const bool sortFirst = SortMayRefuse(scan) || scan.procedureCount < kSortAlongsideFrom;
    HeaderLists headerLines;
    if (sortFirst) headerLines = SortedHeaderLines(scan);
    bool endsBlank = false;
    try {
      if (sortFirst) {
        WriteMainSection(scan, headerLines.inFileOrder, out, {}, &endsBlank);
      } else {
        headerLines = SortWhileWritingMainSection(scan, out, endsBlank);
      }
      organized.mainSectionBytes = out.BytesWritten();
      WriteProcedures(scan, headerLines.Sorted(), options.useDividers, out, {}, endsBlank);
    } catch (const BasicError&) {
      RaiseIfChanged(scan);
      throw;
    }
  }
  out.Close();
  // What was written is the text of one moment of the file, not a mixture.
  scan.file->CheckUnchanged();
  return organized;
}

bool SourceIsOrganized(const std::string& sourceName, const OrganizeOptions& options) {
  SourceScan scan = ScanSource(sourceName, options.keepComments);
  // Without procedures the text passes through as it is.
  if (scan.procedureCount == 0) return true;
  HeaderLists headerLines;
  headerLines.inFileOrder = CollectHeaders(scan);
  // A source the sort cannot refuse whose main section already differs is
  // not organized, and needs no sort to say so.
  const bool sortMayRefuse = SortMayRefuse(scan);
  if (sortMayRefuse) SortHeaderLines(scan, headerLines);
  return MatchesOrganizedText(scan, sourceName, headerLines, options.useDividers, !sortMayRefuse);
}

}  // namespace bastidy
