// The outline of a source: every procedure in file order, with its kind,
// its name, where it lies and whether it stays in place inside a conditional
// block, and what would stop the file from being organized at all.
//
// The outline walks the lines as the scan does and feeds them to the
// scan's own procedure finder (procedure_finder.h), so that a procedure
// starts and ends where organizing finds it: every CR LF, lone CR and lone
// LF ends a line, no line of a library declaration block is a header line,
// and each end line ends what the scan's rules say it ends. Unlike the
// scan it goes on past the lines the scan stops at (a line too long, a
// procedure without its end line, a conditional or declaration block never
// closed), so that a file the scan refuses still shows what it holds. It
// does not sort and does not check where default types and settings reach:
// whether the organized text would mean something else is the job's to say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bastidy {

// The keyword words a header line opens its procedure with, in capitals
// and one blank apart: "SUB", "FUNCTION", "FASTPROC", "CALLBACK FUNCTION",
// "THREAD FUNCTION" (HeaderKeyword). Empty for a line that is no header
// line.
std::string ProcedureKindOf(std::string_view headerLine);

// The procedure's name as the header line spells it, without its
// parameters or anything after them: «Area#» of «FUNCTION Area# (r#)».
std::string_view ProcedureNameOf(std::string_view headerLine);

struct OutlineProcedure {
  int64_t headerLine = 0;  // from 1, as the scan counts lines
  int64_t endLine = 0;     // 0 when the file ends before its end line
  // Bytes of the whole text handed to OutlineOf: from the header line's
  // first byte to the end of the end line (its line end excluded), or to
  // the end of the text.
  size_t start = 0;
  size_t end = 0;
  size_t headerEnd = 0;  // where the header line ends, its line end excluded
  std::string kind;
  std::string_view name;  // a view into the text
  bool kept = false;      // inside a conditional block: left where it stands

  int64_t LineCount(int64_t lastLine) const {
    return (endLine != 0 ? endLine : lastLine) - headerLine + 1;
  }
};

// What keeps the scan from organizing the file, at the line it names.
struct OutlineProblem {
  // kUnclosedBlock: a conditional block or a library declaration block.
  enum class Kind { kLineTooLong, kMissingEnd, kUnclosedBlock };
  Kind kind;
  int64_t line = 0;
  size_t start = 0;  // the line's bytes in the whole text
  size_t end = 0;
  // «SUB without END SUB», «$IF without $END IF», «DECLARE LIBRARY without
  // END DECLARE», «line 4 is longer than 32750 bytes»: the scan's words.
  std::string text;
};

struct SourceOutline {
  std::vector<OutlineProcedure> procedures;  // in file order
  // In the order the scan meets them: each line too long where it stands,
  // then the procedure left open, the conditional block and the
  // declaration block never closed.
  std::vector<OutlineProblem> problems;
  int64_t lineCount = 0;  // every line, empty ones too
  // Where each line starts in the whole text (entry 0 is line 1).
  std::vector<size_t> lineStarts;
};

// The outline of a file's whole bytes: the text before its end mark (1Ah),
// a byte-order mark in front not part of the first line. Offsets count from
// the first byte of `bytes`.
SourceOutline OutlineOf(std::string_view bytes);

}  // namespace bastidy
