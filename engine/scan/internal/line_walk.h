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
#include "text/text_file.h"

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
                                                char lineEndByte, OnBlock&& block) {
  constexpr size_t kRun = 64;
  BlockMasks run[kRun];
  for (size_t runStart = from; runStart < to; runStart += kRun * kMaskBlock) {
    const size_t blocks = std::min(kRun, (to - runStart + kMaskBlock - 1) / kMaskBlock);
    MasksOfBlocks(text, runStart, blocks, lineEndByte, run);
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
  size_t lineStart = from;
  // What lies between lineStart and the current block.
  LineFacts facts{false, false, false};
  const char lineEndByte = dos ? '\r' : '\n';
  ForEachBlock(
      text, from, to,
      lineEndByte, [&](size_t block, const BlockMasks& m) __attribute__((always_inline)) {
        uint64_t starts = m.endStarts;
        uint64_t hints = m.defaultHints;
        uint64_t marks = m.conditionalHints;
        for (uint64_t ends = m.lineEnds; ends != 0; ends &= ends - 1) {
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
      });
  if (lineStart < to) line(lineStart, to, to, facts);
}

// What a walk counted: the lines, and those of them that are not empty.
struct LineCounts {
  int64_t lines = 0;
  int64_t nonEmpty = 0;
};

// Like ForEachLine, but calls line(number, start, end, next, facts) only
// for the lines that may matter to the procedure finder, `number` counting
// every line from `from` on (from 1): a line whose masks tell of a possible
// end, default-type statement or conditional code, one that begins with "s"
// or "f", one longer than kMaxLineLength, one that ends in a lone CR in a
// DOS file, and the last line when it has no line end. The others are only
// counted: their answers are all false, and they end in the file's own line
// end.
//
// Most blocks hold no such line, and cost a few operations on their masks.
// Line starts are found from the masks too: after each line end, and in a
// DOS file after the LF that follows its CR.
// What the notable-lines walk carries from one block to the next.
struct NotableWalk {
  bool dos = true;
  int64_t lines = 0;
  int64_t empty = 0;
  // The line still open at the current block: where it starts, and what the
  // masks told of its bytes in the blocks before.
  size_t lineStart = 0;
  LineFacts open{false, false, false};
  bool openNotable = false;
  uint64_t startAtZero = 1;  // the block's first byte starts a line
  uint64_t crBefore = 0;     // a DOS file's last block ended with a CR
};

// The line starts of the block at `block` (bit i: a line starts at its
// byte i), those at or past `to` left out; in a DOS file, each line end
// that is a lone CR is added to `notable`.
[[gnu::always_inline]] inline uint64_t LineStartsOf(std::string_view text, size_t block, size_t to,
                                                    const BlockMasks& m, NotableWalk& walk,
                                                    uint64_t& notable) {
  const uint64_t ends = m.lineEnds;
  uint64_t starts;
  if (walk.dos) {
    const uint64_t afterCr = ends << 1 | walk.crBefore;
    const uint64_t onLineFeed = afterCr & m.lineFeeds;
    starts = (afterCr & ~m.lineFeeds) | onLineFeed << 1 | walk.startAtZero;
    walk.crBefore = ends >> 63;
    walk.startAtZero = onLineFeed >> 63;
    uint64_t loneCr = ends & ~(m.lineFeeds >> 1);
    if ((loneCr >> 63) != 0 && block + kMaskBlock < text.size() &&
        text[block + kMaskBlock] == '\n') {
      loneCr &= ~(uint64_t{1} << 63);
    }
    notable |= loneCr;
  } else {
    starts = ends << 1 | walk.startAtZero;
    walk.startAtZero = ends >> 63;
  }
  if (to - block < kMaskBlock) starts &= (uint64_t{1} << (to - block)) - 1;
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
    size_t next = end + 1;
    if (walk.dos && next < text.size() && text[next] == '\n') ++next;
    line(walk.lines + std::popcount(ends & below) + 1,
         carried ? walk.lineStart : block + static_cast<size_t>(first), end, next,
         LineFacts{(m.endStarts & bytes) != 0 || (carried && walk.open.mayEnd),
                   (m.defaultHints & bytes) != 0 || (carried && walk.open.mayDefault),
                   (m.conditionalHints & bytes) != 0 || (carried && walk.open.mayConditional)});
    todo = bit == 63 ? 0 : todo & (~uint64_t{0} << (bit + 1));
  }
}

template <class OnLine>
[[gnu::always_inline]] inline LineCounts NotableLines(std::string_view text, size_t from, size_t to,
                                                      LineEnd lineEnd, OnLine&& line) {
  NotableWalk walk;
  walk.dos = lineEnd == LineEnd::kCrLf;
  walk.lineStart = from;
  ForEachBlock(
      text, from, to, walk.dos ? '\r' : '\n',
      [&](size_t block, const BlockMasks& m) __attribute__((always_inline)) {
        const uint64_t ends = m.lineEnds;
        uint64_t notable = m.endStarts | m.defaultHints | m.conditionalHints;
        const uint64_t starts = LineStartsOf(text, block, to, m, walk, notable);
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
        walk.lineStart = block + static_cast<size_t>(last) + 1;
        if (walk.dos && walk.lineStart < text.size() && text[walk.lineStart] == '\n') {
          ++walk.lineStart;
        }
        const uint64_t after = last == 63 ? 0 : ~uint64_t{0} << (last + 1);
        walk.open = {(m.endStarts & after) != 0, (m.defaultHints & after) != 0,
                     (m.conditionalHints & after) != 0};
        walk.openNotable = (notable & after) != 0;
      });
  if (walk.lineStart < to) {
    line(walk.lines + 1, walk.lineStart, to, to, walk.open);
    ++walk.lines;
  }
  return {walk.lines, walk.lines - walk.empty};
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// The walk counts the bits of several masks in every block: with the
// processor's own popcount where it has one, not a call for each.
template <class OnLine>
[[gnu::target("popcnt"), gnu::flatten]] LineCounts NotableLinesWithPopcount(std::string_view text,
                                                                            size_t from, size_t to,
                                                                            LineEnd lineEnd,
                                                                            OnLine& line) {
  return NotableLines(text, from, to, lineEnd, line);
}
#endif

template <class OnLine>
inline LineCounts ForEachNotableLine(std::string_view text, size_t from, size_t to, LineEnd lineEnd,
                                     OnLine&& line) {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
  static const bool popcount = __builtin_cpu_supports("popcnt");
  if (popcount) return NotableLinesWithPopcount(text, from, to, lineEnd, line);
#endif
  return NotableLines(text, from, to, lineEnd, line);
}

}  // namespace bastidy
