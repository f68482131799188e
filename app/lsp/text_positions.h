// Positions in a document as the language server protocol counts them: a
// line (from 0) ends at CR LF, CR or LF, and a character is a UTF-16 code
// unit of the line's UTF-8 bytes. The server keeps every document as its
// bytes; this converts between byte offsets and positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace bastidy {

struct TextPosition {
  int64_t line = 0;
  int64_t character = 0;
  bool operator==(const TextPosition&) const = default;
};

// The UTF-16 code units of UTF-8 bytes: one for each character, two for a
// character beyond U+FFFF (a four-byte sequence). A byte that only
// continues a sequence counts for nothing.
int64_t Utf16Length(std::string_view bytes);

// Where `text` ends, as a position: LineIndex(text).End() without the
// index, for a whole-document edit.
TextPosition EndOf(std::string_view text);

class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  // The position of the byte at `offset` (at most the text's size).
  TextPosition PositionOf(size_t offset) const;
  // The byte offset of a position; a line past the end is the text's end,
  // a character past its line's end is that line's end (before its line
  // end), and one inside a UTF-8 sequence is that sequence's start.
  size_t OffsetOf(TextPosition position) const;
  // Where the text ends, as a position.
  TextPosition End() const { return PositionOf(text_.size()); }

 private:
  // The bytes of line `line` without its line end.
  std::string_view LineText(size_t line) const;

  std::string_view text_;
  std::vector<size_t> starts_;  // where each line starts
};

}  // namespace bastidy
