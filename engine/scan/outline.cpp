/*
 * Runs the scan's own finder over each line with a list for its problems, so that the finder
 * records them instead of raising them. OutlineWalk sees a procedure open when the scan's counts
 * grow across a call to the finder, and close when the finder is no longer inside one. Finish must
 * come after the last line, because only then does the finder report what was left open. Offsets
 * in the scan's text get base_ added before they go into the outline.
 */
#include "engine/scan/outline.h"

#include "engine/rules/line_rules.h"
#include "engine/scan/internal/line_walk.h"
#include "engine/scan/procedure_finder.h"
#include "engine/scan/scan.h"
#include "text/text_file.h"

namespace bastidy {

namespace {

// The outline's record of what the procedure finder decides, line by line:
// where a procedure starts (a new entry among the scan's procedures, moved
// or kept), where it ends (none open any more), with the lines walked as
// the scan walks them.
class OutlineWalk {
 public:
  OutlineWalk(SourceOutline& outline, SourceScan& scan, std::vector<StoppingLine>& stops,
              size_t base)
      : outline_(outline), scan_(scan), finder_(scan, false, &stops), base_(base) {}

  void Line(size_t start, size_t end, size_t next, const LineFacts& facts) {
    outline_.lineStarts.push_back(base_ + start);
    const size_t found = ProceduresFound();
    // Both counts are taken before the finder sees the line; afterwards the finder has already
    // updated them and the change could not be told.
    const int64_t kept = scan_.keptProcedureCount;
    finder_.Line(++number_, start, end, next, facts);
    if (ProceduresFound() != found) Open(start, end, scan_.keptProcedureCount != kept);
    // Tested after Open, so a procedure that starts and ends on one line gets its entry first and
    // then that same line as its endLine.
    if (open_ >= 0 && !finder_.InsideProcedure()) Close(end);
    lastEnd_ = end;
    nonEmpty_ += end != start;
  }

  void Finish() {
    finder_.Finish(nonEmpty_);
    // A procedure still open runs to the end of the last line, and its endLine stays 0.
    if (open_ >= 0) outline_.procedures[static_cast<size_t>(open_)].end = base_ + lastEnd_;
    outline_.lineCount = number_;
  }

 private:
  size_t ProceduresFound() const {
    return scan_.procedures.size() + static_cast<size_t>(scan_.keptProcedureCount);
  }

  void Open(size_t start, size_t end, bool kept) {
    const std::string_view line = scan_.text.substr(start, end - start);
    OutlineProcedure procedure;
    procedure.headerLine = number_;
    procedure.start = base_ + start;
    procedure.end = base_ + end;
    procedure.headerEnd = base_ + end;
    procedure.kind = ProcedureKindOf(line);
    procedure.name = ProcedureNameOf(line);
    procedure.kept = kept;
    // An index and not a pointer, since later entries may move the vector's storage.
    open_ = static_cast<int64_t>(outline_.procedures.size());
    outline_.procedures.push_back(procedure);
  }

  void Close(size_t end) {
    OutlineProcedure& procedure = outline_.procedures[static_cast<size_t>(open_)];
    procedure.endLine = number_;
    procedure.end = base_ + end;
    open_ = -1;
  }

  SourceOutline& outline_;
  SourceScan& scan_;
  ProcedureFinder finder_;
  const size_t base_;  // where the scan's text starts in the bytes
  int64_t number_ = 0;
  int64_t nonEmpty_ = 0;
  int64_t open_ = -1;  // the open procedure's entry
  size_t lastEnd_ = 0;
};

OutlineProblem::Kind ProblemKindOf(StoppingLine::Kind kind) {
  switch (kind) {
    case StoppingLine::Kind::kLineTooLong:
      return OutlineProblem::Kind::kLineTooLong;
    case StoppingLine::Kind::kMissingEnd:
      return OutlineProblem::Kind::kMissingEnd;
    case StoppingLine::Kind::kUnclosedBlock:
      break;
  }
  return OutlineProblem::Kind::kUnclosedBlock;
}

}  // namespace

std::string ProcedureKindOf(std::string_view headerLine) {
  return IsHeaderLine(headerLine) ? HeaderKeyword(headerLine) : "";
}

// From key text « Area# (r#)» the leading blank is dropped and the name stops at the next blank,
// giving «Area#». Key text with nothing but blanks gives an empty name.
std::string_view ProcedureNameOf(std::string_view headerLine) {
  std::string_view key = KeyTextOf(headerLine);
  const size_t first = key.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  key.remove_prefix(first);
  return key.substr(0, key.find_first_of(" \t(:'"));
}

SourceOutline OutlineOf(std::string_view bytes) {
  SourceOutline outline;
  // The scan's own text and lines, fed to the scan's own finder.
  SourceScan scan;
  scan.text = TextBeforeEndMark(bytes);
  const size_t base = scan.text.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
  scan.text.remove_prefix(base);
  std::vector<StoppingLine> stops;
  OutlineWalk walk(outline, scan, stops, base);
  ForEachLine(scan.text, 0, scan.text.size(),
              [&](size_t start, size_t end, size_t next, const LineFacts& facts) {
                walk.Line(start, end, next, facts);
              });
  walk.Finish();
  for (StoppingLine& stop : stops) {
    // Works only because stop.text is a view into scan.text: the distance between the two pointers
    // is the line's offset, which a copied line would not give.
    const size_t start = base + static_cast<size_t>(stop.text.data() - scan.text.data());
    outline.problems.push_back({ProblemKindOf(stop.kind), stop.line, start,
                                start + stop.text.size(), std::move(stop.message)});
  }
  return outline;
}

}  // namespace bastidy
