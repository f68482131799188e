#include "organizer/output_writer.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "organizer/line_rules.h"
#include "platform/file_service.h"

namespace bastidy {

namespace {

bool Abandoned(const ShouldAbandon& shouldAbandon) {
  return shouldAbandon && shouldAbandon();
}

PassResult Abandon(LineWriter& work) {
  AbandonWrite(work);
  return PassResult::kCancelled;
}

// The procedures in file order, as the main section meets them.
std::vector<uint32_t> InFileOrder(const std::vector<Procedure>& headerLines) {
  // Each place sits beside its position, so the sort compares neither
  // through an index nor in the procedures themselves.
  std::vector<std::pair<const char*, uint32_t>> places(headerLines.size());
  for (size_t k = 0; k < headerLines.size(); ++k) {
    places[k] = {headerLines[k].lines.data(), static_cast<uint32_t>(k)};
  }
  // A source that is already organized has them in file order.
  if (!std::is_sorted(places.begin(), places.end())) std::sort(places.begin(), places.end());
  std::vector<uint32_t> order(places.size());
  for (size_t k = 0; k < places.size(); ++k) order[k] = places[k].second;
  return order;
}

uint64_t StartOffset(const SourceScan& source, const Procedure& procedure) {
  return static_cast<uint64_t>(procedure.lines.data() - source.text.data());
}

}  // namespace

PassResult WriteMainSection(const SourceScan& source, const std::vector<Procedure>& headerLines,
                            LineWriter& work, const ShouldAbandon& shouldAbandon) {
  if (source.byteOrderMark) work.WriteBytes(ByteOrderMark);
  LineCursor cursor(source.text, source.lineEnd);
  const std::vector<uint32_t> order = InFileOrder(headerLines);
  auto next = order.begin();
  auto block = source.keptBlocks.begin();
  bool justSkipped = false;
  while (true) {
    while (next != order.end() && cursor.Offset() == StartOffset(source, headerLines[*next])) {
      // The header line, the body and the end line are all left out.
      cursor.SeekTo(cursor.Offset() + headerLines[*next].lines.size());
      ++next;
      justSkipped = true;
    }
    if (block != source.keptBlocks.end() &&
        cursor.Offset() == static_cast<uint64_t>(block->data() - source.text.data())) {
      // A conditional block that holds procedures is copied whole, its
      // empty lines and divider lines too.
      const uint64_t blockEnd = cursor.Offset() + block->size();
      while (cursor.Offset() < blockEnd) {
        if (Abandoned(shouldAbandon)) return Abandon(work);
        work.WriteLine(cursor.ReadLineView());
      }
      ++block;
      justSkipped = false;
      continue;
    }
    if (cursor.AtEnd()) break;
    if (Abandoned(shouldAbandon)) return Abandon(work);
    std::string_view line = cursor.ReadLineView();
    if (line.empty()) {
      if (!justSkipped) work.WriteLine(line);
    } else if (!IsDividerLine(line)) {
      justSkipped = false;
      work.WriteLine(line);
    }
  }
  return PassResult::kDone;
}

PassResult WriteProcedures(const SourceScan& source, const std::vector<Procedure>& headerLines,
                           bool useDividers, LineWriter& work, const ShouldAbandon& shouldAbandon) {
  LineCursor cursor(source.text, source.lineEnd);
  for (const Procedure& procedure : headerLines) {
    work.WriteLine("");
    if (useDividers) work.WriteLine(DividerLine);
    if (procedure.verbatim) {
      if (Abandoned(shouldAbandon)) return Abandon(work);
      work.WriteBorrowed(procedure.lines);
      continue;
    }
    const uint64_t start = StartOffset(source, procedure);
    cursor.SeekTo(start);
    while (cursor.Offset() < start + procedure.lines.size()) {
      if (Abandoned(shouldAbandon)) return Abandon(work);
      work.WriteLine(cursor.ReadLineView());
    }
  }
  // The blocks were borrowed from the scan; they are written out before it
  // can go.
  work.Flush();
  return PassResult::kDone;
}

void AbandonWrite(LineWriter& work) {
  bool created = work.CreatedFile();
  work.Discard();
  if (created) RemoveFile(work.Name());
}

}  // namespace bastidy
