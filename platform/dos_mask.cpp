/*
 * Tests a name against a DOS mask in one scan that remembers a single star, with a second scan for
 * dotless names when the mask ends in ".*".
 */
#include <cctype>
#include <string_view>

#include "platform/directory_search.h"

namespace bastidy {

namespace {

char Folded(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Plain wildcard matching with backtracking to the last "*".
bool Glob(const std::string& name, const std::string& mask) {
  std::size_t n = 0, m = 0;
  std::size_t starMask = std::string::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || Folded(mask[m]) == Folded(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string::npos) {
      // The last star takes one more character and the rest is retried: with "aab" and "*ab", the
      // first try fails at the second "a", so the star takes the first.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
  if (name.empty()) return false;
  if (Glob(name, mask)) return true;
  constexpr std::string_view kAnyExtension = ".*";
  // A dotless "README" fails "R*.*", then matches as "R*".
  return mask.size() >= kAnyExtension.size() && mask.ends_with(kAnyExtension) &&
         name.find('.') == std::string::npos &&
         Glob(name, mask.substr(0, mask.size() - kAnyExtension.size()));
}

}  // namespace bastidy
