// The one reading pass before anything is written: it counts the lines and
// procedures and records where each procedure's lines lie.
//
// A header line starts a procedure only outside a procedure; from there every
// line up to and including the first end line belongs to it, so a line such
// as "FUNCTION = 5" inside a body stays in that body. A header line whose own
// code ends the procedure ("SUB Beep1: BEEP: END SUB") is a procedure of one
// line.
//
// Procedures inside a conditional block ($IF ... $END IF, #IF ... #ENDIF)
// are not moved: the outermost block that holds one stays in the main
// section whole. Conditional lines count only outside procedures, and a
// block that is never closed refuses the file (error 62), since the
// procedures written after the main section would land inside it.
//
// A UTF-8 byte-order mark at the start is no part of the first line.
//
// The scan keeps the source mapped until it is destroyed: the writing passes
// copy each procedure straight from there, and the header lines are views
// into it.
//
// The rules are those of one state machine (procedure_finder.h). How the
// scan walks the lines to feed it is its own business (engine/scan/internal/):
// every line in order, only the lines that may matter with the others just
// counted, or a large file's lines walked on several threads at once; each
// walk gives the same result, field for field.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rules/settings.h"
#include "engine/rules/type_defaults.h"
#include "text/mapped_file.h"
#include "text/text_file.h"

namespace bastidy {

// A procedure as it lies in the scanned text: from the first byte of its
// header line to the last byte of its end line's line end.
// With comments kept, `lines` starts with the procedure's comment block: the
// comment lines directly above its header line.
struct Procedure {
  std::string_view lines;
  uint32_t headerLength;  // the header line's length, at most 32750
  // Every line has a line end of its own (only the text's last line can
  // lack one), so `lines` already is what the rewritten file holds.
  bool verbatim;
  // What the source holds right before `lines` (LeadBefore): the writing
  // passes take it from here instead of reading those bytes again.
  uint8_t leadBefore = 0;
  uint32_t commentLength = 0;     // the bytes of the comment block before the header
  uint32_t defaultsAtHeader = 0;  // the entry of TypeDefaults::atHeaders in effect there

  // The header line exactly as read.
  std::string_view HeaderLine() const { return lines.substr(commentLength, headerLength); }
};

// A procedure's lead is what an organized text puts right before it: the
// line end that makes the empty line above it, and with dividers the
// DividerLine and its line end too. Bits of Procedure::leadBefore: right
// before the procedure the source holds its own line end (kLeadLineEnd),
// or a line end, DividerLine and a line end (kLeadDivider).
enum : uint8_t { kLeadLineEnd = 1, kLeadDivider = 2 };

// The kLead bits for what `text` holds right before `start`.
uint8_t LeadBefore(std::string_view text, size_t start, LineEnd lineEnd);

// A procedure's sort key head: the first bytes of its sort key as the sort
// compares them first: the key's first 12 bytes with a-z folded to A-Z, as
// two big-endian numbers (zero-padded), and the next 8 bytes the same way.
struct SortKeyHead {
  uint64_t high = 0;
  uint64_t further = 0;
  uint32_t low = 0;
  bool operator==(const SortKeyHead&) const = default;
};

struct SourceScan {
  std::string sourceName;
  int64_t lineCount = 0;           // the non-empty lines
  int64_t procedureCount = 0;      // the top-level procedures to move
  int64_t keptProcedureCount = 0;  // those left in place inside conditional blocks
  // The line end most lines end with (CR LF on a tie, or when none has
  // one), empty and divider lines not counted: the lines the writer adds
  // get it, and a last line that had none.
  LineEnd lineEnd = LineEnd::kCrLf;
  LineEndCounts lineEndCounts;
  bool byteOrderMark = false;  // the file starts with EF BB BF, kept out of `text`
  std::string_view text;       // the source's lines, up to its end mark
  // The end mark (1Ah) and every byte after it, written back unchanged
  // after the organized text; empty when the file has no end mark.
  std::string_view tail;
  std::vector<Procedure> procedures;  // in file order
  // Entry k is the SortKeyHead of procedures[k], so that the sort seldom
  // reads the header lines, scattered through the source, again.
  std::vector<SortKeyHead> sortKeyHeads;
  // The outermost conditional blocks that hold a procedure, each from its
  // opening line to its closing line's line end, in file order.
  std::vector<std::string_view> keptBlocks;
  TypeDefaults typeDefaults;
  Settings settings;
  std::unique_ptr<MappedFile> file;  // keeps `text` readable
};

inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Raises 62 for a procedure that has no end line, with its starting line in
// the explanation, and refuses (62) a conditional block that is never
// closed; the file's own errors (53, 75, 15, ...) as the reader raises them.
// With `keepComments`, each moved procedure takes its comment block along.
SourceScan ScanSource(const std::string& sourceName, bool keepComments = false);
// The same scan of a text held in memory (a document an editor has open),
// named `sourceName` in messages; the scan keeps a copy of the bytes.
SourceScan ScanSourceText(const std::string& sourceName, std::string_view bytes,
                          bool keepComments = false);

// Hands the scanned procedures over, in file order. They stay valid as long
// as the scan does.
std::vector<Procedure> TakeProcedures(SourceScan& scan);

// " 120 lines and 7 Subs/Functions Found."
std::string SummaryText(int64_t lineCount, int64_t procedureCount);

}  // namespace bastidy
