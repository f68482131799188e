#include "organizer/organize.h"

#include "organizer/file_names.h"
#include "organizer/ordering.h"
#include "organizer/replace_original.h"
#include "organizer/scan.h"
#include "organizer/work_file.h"

namespace bastidy {

namespace {

// HeaderLines in the order in which the procedures are written; the keys
// are read from the header lines, so no list of them is held.
std::vector<Procedure> SortedHeaderLines(SourceScan& scan) {
  std::vector<Procedure> headerLines = CollectHeaders(scan);
  SortProcedures(headerLines);
  return headerLines;
}

bool WritePasses(const SourceScan& scan, const std::vector<Procedure>& headerLines,
                 bool useDividers, LineWriter& work, const ShouldAbandon& shouldAbandon) {
  return WriteMainSection(scan, headerLines, work, shouldAbandon) == PassResult::kDone &&
         WriteProcedures(scan, headerLines, useDividers, work, shouldAbandon) == PassResult::kDone;
}

}  // namespace

JobResult OrganizeInPlace(const std::string& chosenName, const OrganizeOptions& options,
                          const ShouldAbandon& shouldAbandon) {
  JobResult result;
  const std::string sourceName = TargetOf(SourceNameOf(chosenName));
  try {
    RemoveLeftoversBeside(sourceName);
    SourceScan scan = ScanSource(sourceName);
    result.summary = SummaryText(scan.lineCount, scan.procedureCount);
    if (scan.procedureCount == 0) {
      result.status = JobStatus::kNothingToOrganize;
      result.message = NothingToOrganizeText;
      return result;
    }
    std::vector<Procedure> headerLines = SortedHeaderLines(scan);

    LineWriter work;
    CreateWorkFile(work, sourceName, scan.lineEnd, options.keepBackup);
    try {
      if (!WritePasses(scan, headerLines, options.useDividers, work, shouldAbandon)) {
        result.status = JobStatus::kCancelled;
        return result;
      }
    } catch (...) {
      // A work file begun is not left behind.
      AbandonWrite(work);
      throw;
    }

    ReplaceResult replaced = ReplaceOriginal(work, *scan.file, sourceName, options.keepBackup);
    result.status = replaced.ok ? JobStatus::kOrganized : JobStatus::kFailed;
    result.message = replaced.message;
    result.error = replaced.error;
  } catch (const BasicError& error) {
    result.status = JobStatus::kFailed;
    result.message = error.Explanation() + "; nothing was changed.";
    result.error = error;
  }
  return result;
}

OrganizedText WriteOrganizedText(const std::string& sourceName, bool useDividers, int fd,
                                 const std::string& outputName) {
  SourceScan scan = ScanSource(sourceName);
  OrganizedText organized{scan.procedureCount, scan.lineEnd, 0};
  LineWriter out;
  out.UseDescriptor(fd, outputName, scan.lineEnd);
  if (scan.procedureCount == 0) {
    out.WriteBytes(scan.file->Bytes());
  } else {
    std::vector<Procedure> headerLines = SortedHeaderLines(scan);
    WriteMainSection(scan, headerLines, out);
    organized.mainSectionBytes = out.BytesWritten();
    WriteProcedures(scan, headerLines, useDividers, out);
  }
  out.Close();
  // What was written is the text of one moment of the file, not a mixture.
  scan.file->CheckUnchanged();
  return organized;
}

}  // namespace bastidy
