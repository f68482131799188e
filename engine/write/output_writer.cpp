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

// The line end the line just read from `cursor` is written with: its own,
// or the file's `lineEnd` when it had none (the text's last line).
std::string_view EndOfReadLine(const LineCursor& cursor, std::string_view lineEnd) {
  const std::string_view own = cursor.LastLineEnd();
  return own.empty() ? lineEnd : own;
}

// Writes the line just read with its line end, and notes how it ends.
void WriteReadLine(OutputSink& out, const LineCursor& cursor, std::string_view line,
                   std::string_view lineEnd, WrittenEnd& end) {
  const std::string_view written = EndOfReadLine(cursor, lineEnd);
  WriteLine(out, line, written);
  end.loneCr = written == "\r";
  end.blank = line.empty();
}

// The empty line and divider before a procedure, `lineEnd` being the
// file's; after a lone CR, the empty line's lone LF would join it, so it
// ends in CR LF. Where the text written so far is none or ends in an empty
// line, the divider comes alone: organizing an organized text then gives
// the same bytes again.
std::string LeadText(std::string_view lineEnd, bool useDividers, WrittenEnd after) {
  std::string lead;
  if (!after.blank) lead = after.loneCr && lineEnd == "\n" ? std::string_view("\r\n") : lineEnd;
  if (useDividers) lead += std::string(DividerLine) + std::string(lineEnd);
  return lead;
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
// anything of the line is written, with no advice: taking the bytes out
// would change the line too.
void RefuseMarkInFront(const SourceScan& source, uint64_t lineStart) {
  LineCursor cursor(source.text.substr(0, lineStart));
  int64_t lineNumber = 1;
  for (; !cursor.AtEnd(); ++lineNumber) cursor.ReadLineView();
  RefuseSource(kTypeMismatch, "line " + std::to_string(lineNumber) +
                                  " starts with the bytes of a byte-order mark (EF BB BF) and "
                                  "would come first after organizing, where they would read as "
                                  "the mark");
}

}  // namespace

PassResult WriteMainSection(const SourceScan& source, const std::vector<Procedure>& procedures,
                            OutputSink& work, const ShouldAbandon& shouldAbandon, WrittenEnd* end) {
  WrittenEnd written;
  written.blank = true;
  const std::string_view lineEnd = LineEndBytes(source.lineEnd);
  if (source.byteOrderMark) work.Write(ByteOrderMark);
  LineCursor cursor(source.text);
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
        const std::string_view line = cursor.ReadLineView();
        WriteReadLine(work, cursor, line, lineEnd, written);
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
      // Right after a lone CR (where a divider line between was left out),
      // an empty line with a lone LF would read as that CR's LF.
      const bool joins = written.loneCr && EndOfReadLine(cursor, lineEnd) == "\n";
      if (!justSkipped && !joins) WriteReadLine(work, cursor, line, lineEnd, written);
    } else if (!IsDividerLine(line)) {
      if (work.BytesWritten() == 0 && line.starts_with(ByteOrderMark)) {
        RefuseMarkInFront(source, lineStart);
      }
      justSkipped = false;
      WriteReadLine(work, cursor, line, lineEnd, written);
    }
  }
  if (end != nullptr) *end = written;
  return PassResult::kDone;
}

PassResult WriteProcedures(const SourceScan& source, const std::vector<Procedure>& procedures,
                           bool useDividers, OutputSink& work, const ShouldAbandon& shouldAbandon,
                           WrittenEnd after) {
  LineCursor cursor(source.text);
  // What goes before each procedure: an empty line, and the divider line.
  const std::string_view lineEnd = LineEndBytes(source.lineEnd);
  const std::string plainLead = LeadText(lineEnd, useDividers, {});
  // Only the first procedure can follow an empty line: the others follow
  // a procedure's end line.
  const uint8_t leadBit = useDividers ? kLeadDivider : kLeadLineEnd;
  for (size_t k = 0; k < procedures.size(); ++k) {
    const Procedure& procedure = procedures[k];
    const uint64_t start = StartOffset(source, procedure);
    const std::string lead = LeadText(lineEnd, useDividers, after);
    // Every line of a procedure keeps its line end, but the last when it
    // has none, which gets the file's. The next lead looks at a lone CR
    // only in a file of LF line ends (LeadText), and only there is the
    // procedure's last byte read: in an organized file no other byte of it
    // is, and reading one from each procedure is a cache miss each.
    after.loneCr =
        lineEnd == "\n" ? procedure.verbatim && procedure.lines.ends_with('\r') : lineEnd == "\r";
    after.blank = false;
    if (procedure.verbatim) {
      if (Abandoned(shouldAbandon)) return Abandon(work);
      // Where the source holds those very bytes right before the procedure
      // (the line end of the line above, say), as the scan saw, they go out
      // with it as one piece: every separate piece costs the write a
      // little.
      if ((procedure.leadBefore & leadBit) != 0 && lead == plainLead) {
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
    WrittenEnd ignored;
    while (cursor.Offset() < start + procedure.lines.size()) {
      if (Abandoned(shouldAbandon)) return Abandon(work);
      const std::string_view line = cursor.ReadLineView();
      WriteReadLine(work, cursor, line, lineEnd, ignored);
    }
  }
  // The end mark and what follows it come back after the organized text,
  // as they were.
  work.WriteBorrowed(source.tail);
  // The blocks were borrowed from the scan; they are written out before it
  // can go.
  work.Flush();
  return PassResult::kDone;
}

void AbandonWrite(OutputSink& work) {
  work.Abandon();
}

}  // namespace bastidy
