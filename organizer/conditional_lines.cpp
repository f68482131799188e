/*
 * Tells whether a source line opens, branches or closes a conditional block, by its first word
 * after "$" or "#". The line's leading blanks are skipped, the sign picks one of two word tables,
 * and the first whole-word match in any ASCII letter case gives the kind. Everything else, an
 * empty line included, is kNone.
 */
#include "organizer/conditional_lines.h"

#include <array>

namespace bastidy {

namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Bytes above 127 are not word bytes, so one of them ends a keyword just as a blank does.
bool IsWordByte(char c) {
  c = LowerAscii(c);
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// `word` (lower case, without its "$" or "#") stands at the start of `text`
// as a whole word.
bool WordAt(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (LowerAscii(text[i]) != word[i]) return false;
  }
  // "IF(" matches "if", but "IFX" does not, since "X" continues the word.
  return text.size() == word.size() || !IsWordByte(text[word.size()]);
}

struct Keyword {
  std::string_view word;
  ConditionalLine kind;
};

// Longer words first where one begins with another.
constexpr std::array<Keyword, 4> kDollarWords{{{"elseif", ConditionalLine::kBranch},
                                               {"else", ConditionalLine::kBranch},
                                               {"endif", ConditionalLine::kClose},
                                               {"if", ConditionalLine::kOpen}}};
// No entry covers "end" plus "if", so "#END IF" gives kNone while "$END IF" closes.
constexpr std::array<Keyword, 6> kHashWords{{{"ifdef", ConditionalLine::kOpen},
                                             {"ifndef", ConditionalLine::kOpen},
                                             {"if", ConditionalLine::kOpen},
                                             {"elseif", ConditionalLine::kBranch},
                                             {"else", ConditionalLine::kBranch},
                                             {"endif", ConditionalLine::kClose}}};

template <size_t N>
ConditionalLine Lookup(std::string_view text, const std::array<Keyword, N>& words) {
  for (const Keyword& keyword : words) {
    if (WordAt(text, keyword.word)) return keyword.kind;
  }
  return ConditionalLine::kNone;
}

}  // namespace

ConditionalLine ConditionalLineOf(std::string_view line) {
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (at == line.size() || (line[at] != '$' && line[at] != '#')) return ConditionalLine::kNone;
  const bool dollar = line[at] == '$';
  // Blanks after the sign are kept, so "$ IF" matches nothing.
  std::string_view rest = line.substr(at + 1);
  if (!dollar) return Lookup(rest, kHashWords);
  // "$END IF" has blanks between its two words.
  if (WordAt(rest, "end")) {
    // Starts just past "end"; "$ENDIF" fails the whole-word test above and is left to the table.
    size_t word = 3;
    while (word < rest.size() && IsBlank(rest[word])) ++word;
    return word > 3 && WordAt(rest.substr(word), "if") ? ConditionalLine::kClose
                                                       : ConditionalLine::kNone;
  }
  return Lookup(rest, kDollarWords);
}

}  // namespace bastidy
