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

PassResult Abandon(OutputSink& out) {
  out.Abandon();
  return PassResult::kCancelled;
}

// The line's bytes, then the line end.
void WriteLine(OutputSink& out, std::string_view line, std::string_view lineEnd) {
  out.Write(line);
  out.Write(lineEnd);
}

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

PassResult WriteMainSection(const SourceScan& source, const std::vector<Procedure>& procedures,
                            OutputSink& work, const ShouldAbandon& shouldAbandon) {
  const std::string_view lineEnd = LineEndBytes(source.lineEnd);
  if (source.byteOrderMark) work.Write(ByteOrderMark);
  LineCursor cursor(source.text, source.lineEnd);
  auto next = procedures.begin();
  auto block = source.keptBlocks.begin();
  bool justSkipped = false;
  while (true) {
    while (next != procedures.end() && cursor.Offset() == StartOffset(source, *next)) {
      // The header line, the body and the end line are all left out.
      cursor.SeekTo(cursor.Offset() + next->lines.size());
      ++next;
      justSkipped = true;
      // Between two procedures of an organized text stand only the empty
      // line and the divider before the second: left out as they would be
      // once read, without reading them.
      if (next != procedures.end() && OnlyLeadBetween(source, cursor.Offset(), *next)) {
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
        WriteLine(work, cursor.ReadLineView(), lineEnd);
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
      if (!justSkipped) WriteLine(work, line, lineEnd);
    } else if (!IsDividerLine(line)) {
      if (work.BytesWritten() == 0 && line.starts_with(ByteOrderMark)) {
        RefuseMarkInFront(source, lineStart);
      }
      justSkipped = false;
      WriteLine(work, line, lineEnd);
    }
  }
  return PassResult::kDone;
}

PassResult WriteProcedures(const SourceScan& source, const std::vector<Procedure>& procedures,
                           bool useDividers, OutputSink& work, const ShouldAbandon& shouldAbandon) {
  LineCursor cursor(source.text, source.lineEnd);
  // What goes before each procedure: an empty line, and the divider line.
  const std::string_view lineEnd = LineEndBytes(source.lineEnd);
  std::string lead(lineEnd);
  if (useDividers) lead += std::string(DividerLine) + std::string(lineEnd);
  const uint8_t leadBit = useDividers ? kLeadDivider : kLeadLineEnd;
  for (size_t k = 0; k < procedures.size(); ++k) {
    const Procedure& procedure = procedures[k];
    const uint64_t start = StartOffset(source, procedure);
    if (procedure.verbatim) {
      if (Abandoned(shouldAbandon)) return Abandon(work);
      // Where the source holds those very bytes right before the procedure
      // (the line end of the line above, say), as the scan saw, they go out
      // with it as one piece: every separate piece costs the write a
      // little.
      if ((procedure.leadBefore & leadBit) != 0) {
        work.WriteBorrowed(
            {procedure.lines.data() - lead.size(), procedure.lines.size() + lead.size()});
      } else {
        work.Write(lead);
        work.WriteBorrowed(procedure.lines);
      }
      continue;
    }
    work.Write(lead);
    cursor.SeekTo(start);
    while (cursor.Offset() < start + procedure.lines.size()) {
      if (Abandoned(shouldAbandon)) return Abandon(work);
      WriteLine(work, cursor.ReadLineView(), lineEnd);
    }
  }
  // The blocks were borrowed from the scan; they are written out before it
  // can go.
  work.Flush();
  return PassResult::kDone;
}

void AbandonWrite(OutputSink& work) {
  work.Abandon();
}

}  // namespace bastidy
