#include <gtest/gtest.h>

#include <string>

#include "platform/directory_search.h"

namespace bastidy {
namespace {

TEST(ListedBeforeTest, NamesInCapitalsAsNtfsOrdersThem) {
  struct Case {
    const char* first;
    const char* second;
  } cases[] = {
      {"alpha.bas", "BETA.BAS"},
      {"ALPHA.BAS", "beta.bas"},
      {"a.bas", "ab.bas"},    // "." before the letters
      {"ab.bas", "a_b.bas"},  // "_" after the capitals, as NTFS compares
      {"Z.BAS", "_tools"},
      {"B10.bas", "b2.bas"},  // digit by digit
      {"b2.bas", "beta"},
      {"prog", "prog.bas"},                                // a name before its longer twins
      {"PROG.BAS", "Prog.bas"},                            // the same in capitals: the bytes decide
      {"z.bas", "\xC3\xA9t\xC3\xA9.bas"},                  // é after the Latin letters
      {"\xC3\x89T\xC3\x89.BAS", "\xC3\xA9t\xC3\xA9.bas"},  // ÉTÉ and été: only by bytes
      {"\xC3\xA9t\xC3\xA9.bas", "\xC3\xB6l.bas"},          // é before ö
      {"\xCE\xB1", "\xCE\x92"},                            // Greek α before Β
      {"\xD0\xB0", "\xD0\x91"},                            // Cyrillic а before Б
      // UTF-16 as NTFS compares it: an emoji's surrogate pair before U+FFFD.
      {"\xF0\x9F\x98\x80", "\xEF\xBF\xBD"},
      // A stray byte counts as the character of its code, here ÿ, and the
      // bytes settle the tie.
      {"x\xC3\xBF", "x\xFF"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ListedBefore(c.first, c.second)) << c.first << " before " << c.second;
    EXPECT_FALSE(ListedBefore(c.second, c.first)) << c.second << " after " << c.first;
  }
  EXPECT_FALSE(ListedBefore("same.bas", "same.bas"));
}

}  // namespace
}  // namespace bastidy
