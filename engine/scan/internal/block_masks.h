// The masks of 64-byte blocks of a text that the line walk reads instead of
// the bytes: one pass over the text with the widest vectors the processor
// has. Private to the scan (engine/scan); the tests compare every width
// with the byte-by-byte way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bastidy {

// What 64 bytes of a text hold, one bit per byte (bit i for the block's
// byte i): where a line ends (at every CR, and at every LF that does not
// follow a CR), and where the end of a procedure
// may start: "end s" or "end f" (letters in any case) outside quotes, or an
// opening quote right after "e", "en", "end" or "end " (removing the quoted
// text that starts there can join that start to the rest of an end text). A
// line's code can hold "end sub" or "end function" only when the line holds
// one of these. Quotes are counted from each line's start; in the line that
// is open at the first block of a call they cannot be, so there every "end s"
// and "end f", and every quote after such a start, counts. Bytes past the
// text's end are neither.
//
// defaultHints: where "def", "dec", "dat", "opt", "$d", "$s", "$c" or "$l"
// (letters in any case) starts, which every statement holds whose place
// among the procedures matters: the default-type statements (DEFINT,
// _DEFINE, '$DYNAMIC, ...), DECLARE LIBRARY and END DECLARE, DATA, OPTION
// BASE, $CHECKING, $LET and $SEGMENT.
//
// conditionalHints: where a "$" or "#" stands first in the text or right
// after a blank, tab, CR, LF or zero byte, as the first of every
// conditional line's code does ("$IF", "  #ENDIF"). Like "$" above, the
// byte that | 0x20 makes a "#" counts as one, and a zero byte as a blank.
//
// lineFeeds: where an LF stands, which after a CR belongs to that CR's line
// end. headerLetters: where an "s", "f", "c" or "t" (either case)
// stands, with which every header line begins (SUB, FUNCTION, FASTPROC,
// CALLBACK FUNCTION, THREAD FUNCTION).
struct BlockMasks {
  uint64_t lineEnds = 0;
  uint64_t endStarts = 0;
  uint64_t defaultHints = 0;
  uint64_t conditionalHints = 0;
  uint64_t lineFeeds = 0;
  uint64_t headerLetters = 0;
};

inline constexpr size_t kMaskBlock = 64;

// masks[k] for the block at start + 64 * k, for every k below count; each
// block must start inside the text. Uses the widest vectors this processor
// has.
void MasksOfBlocks(std::string_view text, size_t start, size_t count, BlockMasks* masks);

// The ways of finding the masks, narrowest first; each gives the same masks.
enum class VectorWidth { kBytes, kSse2, kAvx2, kAvx512 };

// Whether this build and this processor can use `width`.
bool HasVectorWidth(VectorWidth width);
// The widest of them that it can, which MasksOfBlocks uses.
VectorWidth WidestVectorWidth();

// MasksOfBlocks with the given width, which must be available.
void MasksOfBlocksWith(VectorWidth width, std::string_view text, size_t start, size_t count,
                       BlockMasks* masks);

}  // namespace bastidy
