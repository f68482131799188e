// The small byte tests that the readers of conditional lines and of
// default-type statements share: ASCII letter case, blanks and words.
// Bytes outside ASCII are never letters here, so code page 437 text is safe.
#pragma once

#include <cstddef>
#include <string_view>

namespace bastidy {

inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// A blank or a tab.
inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A byte that continues a name: a letter, a digit or "_".
inline bool IsWordByte(char c) {
  c = LowerAscii(c);
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

inline size_t SkipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// `lowerWord` at `at`, in any letter case.
inline bool TextAt(std::string_view text, size_t at, std::string_view lowerWord) {
  if (at > text.size() || text.size() - at < lowerWord.size()) return false;
  for (size_t i = 0; i < lowerWord.size(); ++i) {
    if (LowerAscii(text[at + i]) != lowerWord[i]) return false;
  }
  return true;
}

// `lowerWord` at `at` as a whole word: no letter, digit or "_" follows it.
inline bool WordAt(std::string_view text, size_t at, std::string_view lowerWord) {
  const size_t after = at + lowerWord.size();
  return TextAt(text, at, lowerWord) && (after == text.size() || !IsWordByte(text[after]));
}

}  // namespace bastidy
