/*
 * Converts between byte offsets in UTF-8 text and positions counted in UTF-16 units. Building the
 * index records every line start in one pass; an offset is then looked up by binary search among
 * them, and a position by stepping through its line's characters. The index keeps only a view, so
 * the text must outlive it unchanged.
 */
#include "app/lsp/text_positions.h"

#include <algorithm>

namespace bastidy {

namespace {

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

int64_t Utf16Length(std::string_view bytes) {
  int64_t units = 0;
  for (unsigned char byte : bytes) {
    if (!IsContinuation(byte)) ++units;
    // The lead byte was already counted once above, so F0 9F 98 80 gives 2 units.
    if (byte >= 0xF0) ++units;  // a surrogate pair
  }
  return units;
}

TextPosition EndOf(std::string_view text) {
  int64_t lines = std::count(text.begin(), text.end(), '\n');
  // A CR ends a line of its own unless an LF follows it.
  for (size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1)) {
    if (cr + 1 == text.size() || text[cr + 1] != '\n') ++lines;
  }
  const size_t lastEnd = text.find_last_of("\r\n");
  const size_t lastStart = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
  return {lines, Utf16Length(text.substr(lastStart))};
}

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (size_t i = 0; i < text.size(); ++i) {
    // The CR of a CR LF adds nothing, since its LF adds the start: "a\r\nb" gives starts 0 and 3.
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      starts_.push_back(i + 1);
    }
  }
}

std::string_view LineIndex::LineText(size_t line) const {
  const size_t start = starts_[line];
  size_t end = line + 1 < starts_.size() ? starts_[line + 1] : text_.size();
  if (end > start && text_[end - 1] == '\n') --end;
  if (end > start && text_[end - 1] == '\r') --end;
  return text_.substr(start, end - start);
}

TextPosition LineIndex::PositionOf(size_t offset) const {
  offset = std::min(offset, text_.size());
  const size_t line = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                                          starts_.begin()) -
                      1;
  const std::string_view before = text_.substr(starts_[line], offset - starts_[line]);
  return {static_cast<int64_t>(line), Utf16Length(before)};
}

size_t LineIndex::OffsetOf(TextPosition position) const {
  if (position.line < 0) return 0;
  if (static_cast<size_t>(position.line) >= starts_.size()) return text_.size();
  const std::string_view line = LineText(static_cast<size_t>(position.line));
  int64_t units = 0;
  size_t i = 0;
  while (i < line.size()) {
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    const int64_t width = byte >= 0xF0 ? 2 : 1;
    // Stops before a character that does not fit whole, so a position between the halves of a
    // surrogate pair becomes that character's start.
    if (units + width > position.character) break;
    units += width;
    ++i;
    while (i < line.size() && IsContinuation(static_cast<unsigned char>(line[i]))) ++i;
  }
  return starts_[static_cast<size_t>(position.line)] + i;
}

}  // namespace bastidy
