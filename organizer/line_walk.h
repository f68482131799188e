// Walks the lines of a stretch of text as the block masks find them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "organizer/byte_search.h"
#include "organizer/text_file.h"

namespace bastidy {

// Calls line(start, end, next, mayEnd, mayDefault) for every line that
// starts at or after `from` and before `to`, in order: the line runs from
// `start` to `end` (its line end excluded) and the next one starts at
// `next`; `mayEnd` and `mayDefault` as in LineFacts. Both `from` and `to`
// must be line starts or the text's end. Only the text's last line can
// lack a line end.
//
// The text is looked at 64 bytes at a time, a run of blocks at once: where
// its line ends stand (CR for DOS files, LF for Unix files), where a
// procedure's end may start, and where a default-type statement may.
// Neither contains a CR or LF, so each lies inside one line.
template <class OnLine>
[[gnu::always_inline]] inline void ForEachLine(std::string_view text, size_t from, size_t to,
                                               LineEnd lineEnd, OnLine&& line) {
  const bool dos = lineEnd == LineEnd::kCrLf;
  const char lineEndByte = dos ? '\r' : '\n';
  constexpr size_t kRun = 64;
  BlockMasks run[kRun];
  size_t lineStart = from;
  // A possible end start, or a default hint, lies between lineStart and the
  // current block.
  bool mayEnd = false;
  bool mayDefault = false;
  for (size_t runStart = from; runStart < to; runStart += kRun * kMaskBlock) {
    const size_t blocks = std::min(kRun, (to - runStart + kMaskBlock - 1) / kMaskBlock);
    MasksOfBlocks(text, runStart, blocks, lineEndByte, run);
    for (size_t k = 0; k < blocks; ++k) {
      const size_t block = runStart + k * kMaskBlock;
      uint64_t starts = run[k].endStarts;
      uint64_t hints = run[k].defaultHints;
      uint64_t ends = run[k].lineEnds;
      // The bytes from `to` on belong to the next stretch.
      if (to - block < kMaskBlock) ends &= (uint64_t{1} << (to - block)) - 1;
      for (; ends != 0; ends &= ends - 1) {
        const int bit = std::countr_zero(ends);
        const uint64_t before = (uint64_t{1} << bit) - 1;
        const size_t end = block + static_cast<size_t>(bit);
        size_t next = end + 1;
        if (dos && next < text.size() && text[next] == '\n') ++next;
        line(lineStart, end, next, mayEnd || (starts & before) != 0,
             mayDefault || (hints & before) != 0);
        starts &= ~before;
        hints &= ~before;
        mayEnd = false;
        mayDefault = false;
        lineStart = next;
      }
      if (starts != 0) mayEnd = true;
      if (hints != 0) mayDefault = true;
    }
  }
  if (lineStart < to) line(lineStart, to, to, mayEnd, mayDefault);
}

}  // namespace bastidy
