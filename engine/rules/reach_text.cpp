/*
 * Builds refusal messages from a header line and a statement, cutting the name and the statement
 * to 40 bytes each.
 */
#include "engine/rules/reach_text.h"

#include <algorithm>
#include <cstdint>

#include "engine/rules/line_rules.h"

namespace bastidy {

std::string ProcedureNameOf(std::string_view headerLine) {
  std::string_view rest = KeyTextOf(headerLine);
  // With only blanks left the search gives npos, which min turns into the full length, leaving an
  // empty name.
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  // "SUB Alpha(x)" gives "Alpha".
  rest = rest.substr(0, rest.find_first_of(" \t(:'"));
  if (rest.size() > 40) rest = rest.substr(0, 40);
  return HeaderKeyword(headerLine) + " " + std::string(rest);
}

std::string StatementText(std::string_view text) {
  constexpr size_t kLongest = 40;
  // Only a cut statement gets dots: 41 bytes become 40 plus "...".
  if (text.size() <= kLongest) return std::string(text);
  return std::string(text.substr(0, kLongest)) + "...";
}

std::string ReachText(int64_t lineNumber, std::string_view statement, bool reachesAnew,
                      std::string_view headerLine) {
  return "line " + std::to_string(lineNumber) + ": " + StatementText(statement) +
         (reachesAnew ? " would also apply to " : " would no longer apply to ") +
         ProcedureNameOf(headerLine) + " after organizing";
}

}  // namespace bastidy
