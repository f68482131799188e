/*
 * Sorts a line into opening, branching, closing or none by its first byte after blanks and the
 * word right after it. That byte, "$" or "#", picks the keyword table, and each line is judged
 * alone, with no block depth kept.
 */
#include "engine/rules/conditional_lines.h"

#include <array>

#include "engine/rules/line_words.h"

namespace bastidy {

namespace {

struct Keyword {
  std::string_view word;
  ConditionalLine kind;
};

// Longer words first where one begins with another.
constexpr std::array<Keyword, 4> kDollarWords{{{"elseif", ConditionalLine::kBranch},
                                               {"else", ConditionalLine::kBranch},
                                               {"endif", ConditionalLine::kClose},
                                               {"if", ConditionalLine::kOpen}}};
// There is no two-word close here: "#END IF" matches nothing and gives kNone.
constexpr std::array<Keyword, 6> kHashWords{{{"ifdef", ConditionalLine::kOpen},
                                             {"ifndef", ConditionalLine::kOpen},
                                             {"if", ConditionalLine::kOpen},
                                             {"elseif", ConditionalLine::kBranch},
                                             {"else", ConditionalLine::kBranch},
                                             {"endif", ConditionalLine::kClose}}};

template <size_t N>
ConditionalLine Lookup(std::string_view text, const std::array<Keyword, N>& words) {
  for (const Keyword& keyword : words) {
    // Whole words only, so "ifdef" is never taken for "if".
    if (WordAt(text, 0, keyword.word)) return keyword.kind;
  }
  return ConditionalLine::kNone;
}

}  // namespace

ConditionalLine ConditionalLineOf(std::string_view line) {
  const size_t at = SkipBlanks(line, 0);
  // The size test comes first because a blank line has no byte at `at`.
  if (at == line.size() || (line[at] != '$' && line[at] != '#')) return ConditionalLine::kNone;
  const bool dollar = line[at] == '$';
  std::string_view rest = line.substr(at + 1);
  if (!dollar) return Lookup(rest, kHashWords);
  // "$END IF" has blanks between its two words.
  if (WordAt(rest, 0, "end")) {
    // Without a blank after "end", `word` stays 3; "$END IF" gives 4.
    const size_t word = SkipBlanks(rest, 3);
    return word > 3 && WordAt(rest, word, "if") ? ConditionalLine::kClose : ConditionalLine::kNone;
  }
  // "$ENDIF" gets here because its "i" stops "end" from being a whole word.
  return Lookup(rest, kDollarWords);
}

}  // namespace bastidy
