/*
 * Pins how ConditionalLineOf sorts one source line as opening, branching, closing or none, for the
 * keywords that start with $ and those that start with #.
 */
#include "engine/rules/conditional_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace bastidy {
namespace {

TEST(ConditionalLineTest, KnowsEachKeywordOfBothFamilies) {
  using enum ConditionalLine;
  struct Case {
    std::string line;
    ConditionalLine kind;
  };
  // Blanks in front and letter case don't matter, but the keyword must come first and end as a
  // whole word: "$IFX" is none, while a bare "$IF" opens. The two-word closing form goes with $
  // alone, so "#END IF" is none.
  const Case cases[] = {
      {"$IF WIN THEN", kOpen},
      {"  $if version > 2 then", kOpen},
      {"\t$If X Then", kOpen},
      {"$ELSEIF LINUX THEN", kBranch},
      {"$ELSE", kBranch},
      {"$END IF", kClose},
      {"$end\t if", kClose},
      {"$ENDIF", kClose},
      {"#IF %DEF(%WINAPI)", kOpen},
      {"#IFDEF __FB_WIN32__", kOpen},
      {"  #ifndef GUARD_BI", kOpen},
      {"#ELSEIF 1", kBranch},
      {"#Else", kBranch},
      {"#ENDIF", kClose},
      {"$IF", kOpen},
      // Longer words, other metacommands, comments and code are none.
      {"$IFX", kNone},
      {"$ENDIFS", kNone},
      {"$END", kNone},
      {"$ENDIF_", kNone},
      {"$END IFF", kNone},
      {"#ELSEWHERE", kNone},
      {"#END IF", kNone},
      {"$INCLUDE: 'x.bi'", kNone},
      {"$DYNAMIC", kNone},
      {"'$IF X THEN", kNone},
      {"REM $IF X THEN", kNone},
      {"x = 1: $IF X THEN", kNone},
      {"IF x THEN", kNone},
      {"", kNone},
      {"   ", kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(ConditionalLineOf(c.line), c.kind) << c.line;
}

}  // namespace
}  // namespace bastidy
