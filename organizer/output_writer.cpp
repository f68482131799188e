#include "organizer/output_writer.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "organizer/line_rules.h"

namespace bastidy {

namespace {

bool Abandoned(const ShouldAbandon& shouldAbandon) {
  return shouldAbandon && shouldAbandon();
}

// The procedures' byte ranges in file order, which the main section skips.
std::vector<std::pair<uint64_t, uint64_t>> RangesInFileOrder(
    const std::vector<Procedure>& headerLines) {
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  ranges.reserve(headerLines.size());
  for (const Procedure& procedure : headerLines) {
    ranges.emplace_back(procedure.startOffset, procedure.endOffset);
  }
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

}  // namespace

PassResult WriteMainSection(const SourceScan& source, const std::vector<Procedure>& headerLines,
                            LineWriter& work, const ShouldAbandon& shouldAbandon) {
  LineReader reader;
  OpenScannedSource(reader, source);
  auto ranges = RangesInFileOrder(headerLines);
  auto next = ranges.begin();
  bool justSkipped = false;
  while (true) {
    while (next != ranges.end() && reader.Offset() == next->first) {
      // The header line, the body and the end line are all left out.
      reader.SeekTo(next->second);
      ++next;
      justSkipped = true;
    }
    if (reader.AtEndOfFile()) break;
    if (Abandoned(shouldAbandon)) {
      reader.Close();
      AbandonWrite(work);
      return PassResult::kCancelled;
    }
    std::string_view line = reader.ReadLineView();
    if (line.empty()) {
      if (!justSkipped) work.WriteLine(line);
    } else if (!IsDividerLine(line)) {
      justSkipped = false;
      work.WriteLine(line);
    }
  }
  reader.Close();
  return PassResult::kDone;
}

PassResult WriteProcedures(const SourceScan& source, const std::vector<Procedure>& headerLines,
                           bool useDividers, LineWriter& work, const ShouldAbandon& shouldAbandon) {
  LineReader reader;
  OpenScannedSource(reader, source);
  for (const Procedure& procedure : headerLines) {
    work.WriteLine("");
    if (useDividers) work.WriteLine(DividerLine);
    reader.SeekTo(procedure.startOffset);
    while (reader.Offset() < procedure.endOffset) {
      if (Abandoned(shouldAbandon)) {
        reader.Close();
        AbandonWrite(work);
        return PassResult::kCancelled;
      }
      work.WriteLine(reader.ReadLineView());
    }
  }
  reader.Close();
  return PassResult::kDone;
}

void AbandonWrite(LineWriter& work) {
  bool created = work.CreatedFile();
  work.Discard();
  if (created) ::unlink(work.Name().c_str());
}

}  // namespace bastidy
