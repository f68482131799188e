// Walks the lines of a chunk of text as the block masks find them, and
// answers the questions the scan asks of each: every line, or only the few
// whose answers may matter.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/rules/conditional_lines.h"
#include "engine/rules/line_rules.h"
#include "engine/scan/internal/block_masks.h"
#include "engine/scan/scan.h"
#include "platform/processor.h"
#include "text/text_file.h"

namespace bastidy {

// What the finder asks of a line, answered from the line's own bytes when
// it is asked. From the block masks: `mayEnd` is false when the line holds
// neither a quote nor "end s" or "end f", so it cannot end a procedure;
// `mayDefault` false when it cannot hold a default-type or setting
// statement, DATA or a declaration line;
// `mayConditional` false when no "$" or "#" in it can start its code.
struct LineFacts {
  bool mayEnd = true;
  bool mayDefault = true;
  bool mayConditional = true;

  bool IsHeader(std::string_view line) const {
    // Only a few letters can begin a header line.
    return !line.empty() && IsHeaderLetter(line[0]) && IsHeaderLine(line);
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
  // For a header line starting at `start`: what the text holds before it.
  uint8_t LeadBefore(std::string_view text, size_t start, LineEnd lineEnd) const {
    return bastidy::LeadBefore(text, start, lineEnd);
  }
};

// Calls block(at, masks) for each 64-byte block from `from` on that starts
// before `to`, in order, with its masks, a run of blocks found at once. The
// bits of the bytes from `to` on are clear: they belong to the next chunk.
template <class OnBlock>
[[gnu::always_inline]] inline void ForEachBlock(std::string_view text, size_t from, size_t to,
                                                OnBlock&& block) {
  constexpr size_t kRun = 64;
  BlockMasks run[kRun];
  for (size_t runStart = from; runStart < to; runStart += kRun * kMaskBlock) {
    const size_t blocks = std::min(kRun, (to - runStart + kMaskBlock - 1) / kMaskBlock);
    MasksOfBlocks(text, runStart, blocks, run);
    for (size_t k = 0; k < blocks; ++k) {
      const size_t at = runStart + k * kMaskBlock;
      BlockMasks m = run[k];
      if (to - at < kMaskBlock) {
        const uint64_t inside = (uint64_t{1} << (to - at)) - 1;
        m = {m.lineEnds & inside,         m.endStarts & inside, m.defaultHints & inside,
             m.conditionalHints & inside, m.lineFeeds & inside, m.headerLetters & inside};
      }
      block(at, m);
    }
  }
}

// Where the line that ends at `end` (a CR or an LF) is followed by the
// next one: past an LF that follows the CR.
inline size_t NextLineStart(std::string_view text, size_t end) {
  size_t next = end + 1;
  if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
  return next;
}

// What a walk counted: the lines, those of them that are not empty, and
// the line ends of each kind.
struct LineCounts {
  int64_t lines = 0;
  int64_t nonEmpty = 0;
  LineEndCounts lineEnds;
};

// Counts the line end of a line that is not empty (LineEndCounts).
inline void CountLineEnd(std::string_view text, size_t end, size_t next, LineEndCounts& counts) {
  if (next - end == 2) {
    ++counts.crLf;
  } else if (next > end) {
    ++(text[end] == '\r' ? counts.cr : counts.lf);
  }
}

// Calls line(start, end, next, facts) for every line that starts at or
// after `from` and before `to`, in order: the line runs from `start` to
// `end` (its line end excluded), the next one starts at `next`, and `facts`
// holds what the masks tell of it. Both `from` and `to` must be line starts
// or the text's end. Only the text's last line can lack a line end.
//
// The text is looked at 64 bytes at a time, a run of blocks at once: where
// its lines end (at CR LF, a lone CR or a lone LF), where a procedure's end
// may start, where a default-type or setting statement may, and where a
// conditional line's code may. None of these contains a CR or LF, so each
// lies inside one line.
template <class OnLine>
[[gnu::always_inline]] inline void ForEachLine(std::string_view text, size_t from, size_t to,
                                               OnLine&& line) {
  size_t lineStart = from;
  // What lies between lineStart and the current block.
  LineFacts facts{false, false, false};
  ForEachBlock(
      text, from, to, [&](size_t block, const BlockMasks& m) __attribute__((always_inline)) {
        uint64_t starts = m.endStarts;
        uint64_t hints = m.defaultHints;
        uint64_t marks = m.conditionalHints;
        for (uint64_t ends = m.lineEnds; ends != 0; ends &= ends - 1) {
          const int bit = std::countr_zero(ends);
          const uint64_t before = (uint64_t{1} << bit) - 1;
          const size_t end = block + static_cast<size_t>(bit);
          const size_t next = NextLineStart(text, end);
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
      });
  if (lineStart < to) line(lineStart, to, to, facts);
}

// Like ForEachLine, but calls line(number, start, end, next, facts) only
// for the lines that may matter to the procedure finder, `number` counting
// every line from `from` on (from 1): a line whose masks tell of a possible
// end, default-type or setting statement or conditional code, one that
// begins with a header's first letter, one longer than kMaxLineLength, and
// the last line when it has no line end. The others are only counted:
// their answers are all false, and they have a line end.
//
// Most blocks hold no such line, and cost a few operations on their masks.
// Line starts are found from the masks too: after each LF, and after each
// CR that no LF follows.
// What the notable-lines walk carries from one block to the next.
struct NotableWalk {
  int64_t lines = 0;
  int64_t empty = 0;
  LineEndCounts kinds;
  // The line still open at the current block: where it starts, and what the
  // masks told of its bytes in the blocks before.
  size_t lineStart = 0;
  LineFacts open{false, false, false};
  bool openNotable = false;
  uint64_t startAtZero = 1;   // the block's first byte starts a line
  uint64_t crBefore = 0;      // the last block ended with a CR
  uint64_t fullCrBefore = 0;  // ... that ended a line that is not empty
};

// The line starts of the block at `block` (bit i: a line starts at its
// byte i), those at or past `to` left out; the line ends of the lines that
// are not empty are counted by kind into walk.kinds.
[[gnu::always_inline]] inline uint64_t LineStartsOf(size_t block, size_t to, const BlockMasks& m,
                                                    NotableWalk& walk) {
  const uint64_t ends = m.lineEnds;
  const uint64_t crs = ends & ~m.lineFeeds;
  const uint64_t afterCr = crs << 1 | walk.crBefore;
  uint64_t starts = (afterCr & ~m.lineFeeds) | m.lineFeeds << 1 | walk.startAtZero;
  walk.crBefore = crs >> 63;
  walk.startAtZero = m.lineFeeds >> 63;
  // The line ends of lines that are not empty; an empty line's end stands
  // where it starts.
  const uint64_t fullCrs = crs & ~starts;
  const uint64_t afterFullCr = fullCrs << 1 | walk.fullCrBefore;
  walk.fullCrBefore = fullCrs >> 63;
  if (to - block < kMaskBlock) starts &= (uint64_t{1} << (to - block)) - 1;
  if ((ends | m.lineFeeds) != 0) {
    const int pairs = std::popcount(afterFullCr & m.lineFeeds);
    walk.kinds.crLf += pairs;
    walk.kinds.cr += std::popcount(fullCrs) - pairs;
    walk.kinds.lf += std::popcount(ends & m.lineFeeds & ~starts);
  }
  return starts;
}

// Calls line(...) for each line that ends in the block and holds a bit of
// `notable`, in order.
template <class OnLine>
[[gnu::always_inline]] inline void FeedNotableLines(std::string_view text, size_t block,
                                                    const BlockMasks& m, uint64_t starts,
                                                    uint64_t notable, const NotableWalk& walk,
                                                    OnLine& line) {
  const uint64_t ends = m.lineEnds;
  for (uint64_t todo = notable; todo != 0;) {
    const int at = std::countr_zero(todo);
    const uint64_t endsFrom = ends & (~uint64_t{0} << at);
    if (endsFrom == 0) break;
    const int bit = std::countr_zero(endsFrom);
    const uint64_t below = (uint64_t{1} << bit) - 1;
    const uint64_t startsBefore = starts & (below | uint64_t{1} << bit);
    const bool carried = startsBefore == 0;
    const int first = carried ? 0 : 63 - std::countl_zero(startsBefore);
    const uint64_t bytes = below & (~uint64_t{0} << first);
    const size_t end = block + static_cast<size_t>(bit);
    line(walk.lines + std::popcount(ends & below) + 1,
         carried ? walk.lineStart : block + static_cast<size_t>(first), end,
         NextLineStart(text, end),
         LineFacts{(m.endStarts & bytes) != 0 || (carried && walk.open.mayEnd),
                   (m.defaultHints & bytes) != 0 || (carried && walk.open.mayDefault),
                   (m.conditionalHints & bytes) != 0 || (carried && walk.open.mayConditional)});
    todo = bit == 63 ? 0 : todo & (~uint64_t{0} << (bit + 1));
  }
}

template <class OnLine>
[[gnu::always_inline]] inline LineCounts NotableLines(std::string_view text, size_t from, size_t to,
                                                      OnLine&& line) {
  NotableWalk walk;
  walk.lineStart = from;
  ForEachBlock(
      text, from, to, [&](size_t block, const BlockMasks& m) __attribute__((always_inline)) {
        const uint64_t ends = m.lineEnds;
        uint64_t notable = m.endStarts | m.defaultHints | m.conditionalHints;
        const uint64_t starts = LineStartsOf(block, to, m, walk);
        notable |= starts & m.headerLetters;
        if (ends == 0) {
          walk.open = {walk.open.mayEnd || m.endStarts != 0,
                       walk.open.mayDefault || m.defaultHints != 0,
                       walk.open.mayConditional || m.conditionalHints != 0};
          walk.openNotable = walk.openNotable || notable != 0;
          return;
        }
        // The line open before this block ends at its first line end; only
        // that line can be longer than a block. (Its facts are notable bits
        // too, so openNotable holds whenever one of them does.)
        if (walk.openNotable ||
            block + static_cast<size_t>(std::countr_zero(ends)) - walk.lineStart > kMaxLineLength) {
          notable |= 1;
        }
        walk.empty += std::popcount(ends & starts);
        FeedNotableLines(text, block, m, starts, notable, walk, line);
        walk.lines += std::popcount(ends);
        const int last = 63 - std::countl_zero(ends);
        walk.lineStart = NextLineStart(text, block + static_cast<size_t>(last));
        const uint64_t after = last == 63 ? 0 : ~uint64_t{0} << (last + 1);
        walk.open = {(m.endStarts & after) != 0, (m.defaultHints & after) != 0,
                     (m.conditionalHints & after) != 0};
        walk.openNotable = (notable & after) != 0;
      });
  if (walk.lineStart < to) {
    line(walk.lines + 1, walk.lineStart, to, to, walk.open);
    ++walk.lines;
  }
  return {walk.lines, walk.lines - walk.empty, walk.kinds};
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// The walk counts the bits of several masks in every block: with the
// processor's own popcount where it has one, not a call for each.
template <class OnLine>
[[gnu::target("popcnt"), gnu::flatten]] LineCounts NotableLinesWithPopcount(std::string_view text,
                                                                            size_t from, size_t to,
                                                                            OnLine& line) {
  return NotableLines(text, from, to, line);
}
#endif

template <class OnLine>
inline LineCounts ForEachNotableLine(std::string_view text, size_t from, size_t to, OnLine&& line) {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
  static const bool popcount = ProcessorHas(ProcessorFeature::kPopcount);
  if (popcount) return NotableLinesWithPopcount(text, from, to, line);
#endif
  return NotableLines(text, from, to, line);
}

}  // namespace bastidy
