// Walks the lines of a stretch of text as the block masks find them, and
// answers the questions the scan asks of each.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "organizer/byte_search.h"
#include "organizer/conditional_lines.h"
#include "organizer/line_rules.h"
#include "organizer/text_file.h"

namespace bastidy {

// What the finder asks of a line, answered from the line's own bytes when
// it is asked. From the block masks: `mayEnd` is false when the line holds
// neither a quote nor "end s" or "end f", so it cannot end a procedure;
// `mayDefault` false when it cannot hold a default-type statement;
// `mayConditional` false when no "$" or "#" in it can start its code.
struct LineFacts {
  bool mayEnd = true;
  bool mayDefault = true;
  bool mayConditional = true;

  bool IsHeader(std::string_view line) const {
    // Only "s" or "f" can begin a header line.
    return !line.empty() && ((line[0] | 0x20) == 's' || (line[0] | 0x20) == 'f') &&
           IsHeaderLine(line);
  }
  // For a header line: its own code ends the procedure it opens.
  bool HeaderEnds(std::string_view line) const { return mayEnd && HeaderEndsProcedure(line); }
  // For a line inside a procedure: it ends it.
  bool Ends(std::string_view line) const { return mayEnd && IsProcedureEnd(line); }
  ConditionalLine Conditional(std::string_view line) const {
    if (!mayConditional) return ConditionalLine::kNone;
    size_t first = 0;
    while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
    if (first == line.size() || (line[first] != '$' && line[first] != '#')) {
      return ConditionalLine::kNone;
    }
    return ConditionalLineOf(line);
  }
  bool MayDefault() const { return mayDefault; }
  bool IsComment(std::string_view line) const { return IsCommentLine(line); }
};

// Calls line(start, end, next, facts) for every line that starts at or
// after `from` and before `to`, in order: the line runs from `start` to
// `end` (its line end excluded), the next one starts at `next`, and `facts`
// holds what the masks tell of it. Both `from` and `to`
// must be line starts or the text's end. Only the text's last line can
// lack a line end.
//
// The text is looked at 64 bytes at a time, a run of blocks at once: where
// its line ends stand (CR for DOS files, LF for Unix files), where a
// procedure's end may start, where a default-type statement may, and where
// a conditional line's code may. None of these contains a CR or LF, so
// each lies inside one line.
template <class OnLine>
[[gnu::always_inline]] inline void ForEachLine(std::string_view text, size_t from, size_t to,
                                               LineEnd lineEnd, OnLine&& line) {
  const bool dos = lineEnd == LineEnd::kCrLf;
  const char lineEndByte = dos ? '\r' : '\n';
  constexpr size_t kRun = 64;
  BlockMasks run[kRun];
  size_t lineStart = from;
  // What lies between lineStart and the current block.
  LineFacts facts{false, false, false};
  for (size_t runStart = from; runStart < to; runStart += kRun * kMaskBlock) {
    const size_t blocks = std::min(kRun, (to - runStart + kMaskBlock - 1) / kMaskBlock);
    MasksOfBlocks(text, runStart, blocks, lineEndByte, run);
    for (size_t k = 0; k < blocks; ++k) {
      const size_t block = runStart + k * kMaskBlock;
      uint64_t starts = run[k].endStarts;
      uint64_t hints = run[k].defaultHints;
      uint64_t marks = run[k].conditionalHints;
      uint64_t ends = run[k].lineEnds;
      // The bytes from `to` on belong to the next stretch.
      if (to - block < kMaskBlock) ends &= (uint64_t{1} << (to - block)) - 1;
      for (; ends != 0; ends &= ends - 1) {
        const int bit = std::countr_zero(ends);
        const uint64_t before = (uint64_t{1} << bit) - 1;
        const size_t end = block + static_cast<size_t>(bit);
        size_t next = end + 1;
        if (dos && next < text.size() && text[next] == '\n') ++next;
        line(lineStart, end, next,
             LineFacts{facts.mayEnd || (starts & before) != 0,
                       facts.mayDefault || (hints & before) != 0,
                       facts.mayConditional || (marks & before) != 0});
        starts &= ~before;
        hints &= ~before;
        marks &= ~before;
        facts = {false, false, false};
        lineStart = next;
      }
      if (starts != 0) facts.mayEnd = true;
      if (hints != 0) facts.mayDefault = true;
      if (marks != 0) facts.mayConditional = true;
    }
  }
  if (lineStart < to) line(lineStart, to, to, facts);
}

}  // namespace bastidy
