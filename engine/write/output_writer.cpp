#include "engine/write/output_writer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/rules/line_rules.h"
#include "platform/file_service.h"
#include "text/errors.h"

namespace bastidy {

namespace {

bool Abandoned(const ShouldAbandon& shouldAbandon) {
  return shouldAbandon && shouldAbandon();
}

PassResult Abandon(LineWriter& work) {
  AbandonWrite(work);
  return PassResult::kCancelled;
}

// How many procedures ahead a pass asks for the bytes it will read there.
constexpr size_t kReadAhead = 16;

uint64_t StartOffset(const SourceScan& source, const Procedure& procedure) {
  return static_cast<uint64_t>(procedure.lines.data() - source.text.data());
}

// Whether the lines from `after` to the procedure `next` are only what the
// scan saw right before it (Procedure::leadBefore): the empty line, or the
// empty line and divider line, that an organized text puts there.
bool OnlyLeadBetween(const SourceScan& source, uint64_t after, const Procedure& next) {
  const uint64_t gap = StartOffset(source, next) - after;
  const uint64_t lineEndSize = LineEndBytes(source.lineEnd).size();
  return (gap == lineEndSize && (next.leadBefore & kLeadLineEnd) != 0) ||
         (gap == 2 * lineEndSize + DividerLine.size() && (next.leadBefore & kLeadDivider) != 0);
}

// A file without a byte-order mark whose first written line starts with the
// mark's bytes: read again, they would be the mark, and the line would lose
// them (a header line among them would start a procedure). Refused before
// anything of the line is written.
void RefuseMarkInFront(const SourceScan& source, uint64_t lineStart) {
  const char lineEndByte = source.lineEnd == LineEnd::kLf ? '\n' : '\r';
  const auto before = source.text.substr(0, lineStart);
  const auto lineNumber = std::count(before.begin(), before.end(), lineEndByte) + 1;
  RefuseSource(kTypeMismatch, "line " + std::to_string(lineNumber) +
                                  " starts with the bytes of a byte-order mark (EF BB BF) and "
                                  "would come first after organizing, where they would read as "
                                  "the mark; remove them and run again");
}

}  // namespace

PassResult WriteMainSection(const SourceScan& source, const std::vector<Procedure>& headerLines,
                            LineWriter& work, const ShouldAbandon& shouldAbandon, bool* endsBlank) {
  if (source.byteOrderMark) work.WriteBytes(ByteOrderMark);
  bool blank = true;  // no line written yet, or the last one empty
  LineCursor cursor(source.text, source.lineEnd);
  auto next = headerLines.begin();
  auto block = source.keptBlocks.begin();
  bool justSkipped = false;
  while (true) {
    while (next != headerLines.end() && cursor.Offset() == StartOffset(source, *next)) {
      // The header line, the body and the end line are all left out.
      cursor.SeekTo(cursor.Offset() + next->lines.size());
      // The line after a procedure lies far from the last one read: asked
      // for early, it is there by the time the pass comes to it. Not when
      // it is left unread (below): asking costs about as much as reading.
      if (static_cast<size_t>(headerLines.end() - next) > kReadAhead + 1) {
        const std::string_view later = next[kReadAhead].lines;
        const uint64_t laterEnd = StartOffset(source, next[kReadAhead]) + later.size();
        if (!OnlyLeadBetween(source, laterEnd, next[kReadAhead + 1])) {
          __builtin_prefetch(later.data() + later.size());
        }
      }
      ++next;
      justSkipped = true;
      // Between two procedures of an organized text stand only the empty
      // line and the divider before the second: left out as they would be
      // once read, without reading them.
      if (next != headerLines.end() && OnlyLeadBetween(source, cursor.Offset(), *next)) {
        cursor.SeekTo(StartOffset(source, *next));
      }
    }
    if (block != source.keptBlocks.end() &&
        cursor.Offset() == static_cast<uint64_t>(block->data() - source.text.data())) {
      // A conditional block that holds procedures is copied whole, its
      // empty lines and divider lines too.
      const uint64_t blockEnd = cursor.Offset() + block->size();
      while (cursor.Offset() < blockEnd) {
        if (Abandoned(shouldAbandon)) return Abandon(work);
        const std::string_view line = cursor.ReadLineView();
        blank = line.empty();
        work.WriteLine(line);
      }
      ++block;
      justSkipped = false;
      continue;
    }
    if (cursor.AtEnd()) break;
    if (Abandoned(shouldAbandon)) return Abandon(work);
    const uint64_t lineStart = cursor.Offset();
    std::string_view line = cursor.ReadLineView();
    if (line.empty()) {
      if (!justSkipped) {
        blank = true;
        work.WriteLine(line);
      }
    } else if (!IsDividerLine(line)) {
      if (work.BytesWritten() == 0 && line.starts_with(ByteOrderMark)) {
        RefuseMarkInFront(source, lineStart);
      }
      justSkipped = false;
      blank = false;
      work.WriteLine(line);
    }
  }
  if (endsBlank) *endsBlank = blank;
  return PassResult::kDone;
}

PassResult WriteProcedures(const SourceScan& source, const std::vector<Procedure>& headerLines,
                           bool useDividers, LineWriter& work, const ShouldAbandon& shouldAbandon,
                           bool afterBlank) {
  LineCursor cursor(source.text, source.lineEnd);
  // What goes before each procedure: an empty line, and the divider line;
  // after an empty line already written, the divider line alone.
  const std::string_view lineEnd = LineEndBytes(source.lineEnd);
  std::string fullLead(lineEnd);
  if (useDividers) fullLead += std::string(DividerLine) + std::string(lineEnd);
  const uint8_t leadBit = useDividers ? kLeadDivider : kLeadLineEnd;
  for (size_t k = 0; k < headerLines.size(); ++k) {
    const Procedure& procedure = headerLines[k];
    const std::string_view lead =
        std::string_view(fullLead).substr(k == 0 && afterBlank ? lineEnd.size() : 0);
    if (k + kReadAhead < headerLines.size() && !work.Comparing() && !work.Gathers()) {
      // In written order the procedures lie scattered in the source: asked
      // for early, the write finds them at hand. A comparison does not
      // read them (LineWriter::Compare), and a gathering writer reads them
      // on its helpers, not here.
      __builtin_prefetch(headerLines[k + kReadAhead].lines.data() - lead.size());
    }
    const uint64_t start = StartOffset(source, procedure);
    if (procedure.verbatim) {
      if (Abandoned(shouldAbandon)) return Abandon(work);
      // Where the source holds those very bytes right before the procedure
      // (the line end of the line above, say), as the scan saw, they go out
      // with it as one stretch: every separate stretch costs the write a
      // little.
      if ((procedure.leadBefore & leadBit) != 0) {
        work.WriteBorrowed(
            {procedure.lines.data() - lead.size(), procedure.lines.size() + lead.size()});
      } else {
        work.WriteBytes(lead);
        work.WriteBorrowed(procedure.lines);
      }
      continue;
    }
    work.WriteBytes(lead);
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
