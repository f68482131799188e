// The exclude patterns mean the same on every platform: POSIX hands them to
// fnmatch(), Windows has a matcher of its own, and both must answer this
// table alike.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_service.h"

namespace bastidy {
namespace {

struct PatternCase {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(PathPatternTest, MatchesLikeShellPatternsOnPaths) {
  const PatternCase cases[] = {
      // Plain text and the single-character wildcard.
      {"PROG.BAS", "PROG.BAS", true},
      {"PROG.BAS", "prog.bas", false},
      {"PROG.BA?", "PROG.BAK", true},
      {"PROG.BA?", "PROG.BA", false},
      // A star stays inside one name of the path.
      {"*.bas", "a.bas", true},
      {"*.bas", "lib/a.bas", false},
      {"lib/*.bas", "lib/a.bas", true},
      {"lib/*.bas", "lib/sub/a.bas", false},
      {"*/*.bas", "lib/a.bas", true},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"**", "x/y", false},
      // A question mark never stands for the separator.
      {"lib?a.bas", "lib/a.bas", false},
      // A leading dot of a name is matched only by a dot.
      {"*", ".hidden", false},
      {"?hidden", ".hidden", false},
      {".*", ".hidden", true},
      {"lib/*", "lib/.git", false},
      {"*.bas", "x.bas.", false},
      // Bracket classes, ranges and negation.
      {"[abc].bas", "b.bas", true},
      {"[abc].bas", "d.bas", false},
      {"[a-c].bas", "c.bas", true},
      {"[!a-c].bas", "d.bas", true},
      {"[!a-c].bas", "a.bas", false},
      {"[]].bas", "].bas", true},
      {"lib[/]a", "lib/a", false},
      // An unclosed bracket is an ordinary character.
      {"[ab", "[ab", true},
      // A backslash takes the next character literally.
      {"\\*.bas", "*.bas", true},
      {"\\*.bas", "a.bas", false},
      // The empty pattern matches only the empty text.
      {"", "", true},
      {"", "a", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(MatchesPathPattern(c.pattern, c.text), c.matches)
        << "pattern «" << c.pattern << "» text «" << c.text << "»";
  }
}

}  // namespace
}  // namespace bastidy
