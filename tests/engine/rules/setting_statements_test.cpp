/*
 * Checks how single lines of BASIC source are classified: which settings they make, whether they
 * hold a DATA statement, and whether they open or close a library declaration block. Each test
 * walks a table of lines and expected results, mixing accepted spellings with lookalikes that must
 * be rejected. For settings, a callback collects each reported statement into a list, so a
 * missing, extra or misordered one fails the comparison.
 */
#include "engine/rules/setting_statements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bastidy {
namespace {

struct Found {
  std::string text;
  std::string key;
  std::string value;
  // Comparing two vectors of Found in EXPECT_EQ needs this; all three strings must match exactly,
  // including letter case.
  bool operator==(const Found&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Found;
// without it a failure would print raw bytes.
void PrintTo(const Found& f, std::ostream* out) {
  *out << "{" << f.text << ", " << f.key << ", " << f.value << "}";
}

std::vector<Found> SettingsOf(const std::string& line) {
  std::vector<Found> found;
  // The text is copied into a string of its own, so the results don't depend on how long the
  // callback's argument lives.
  ForEachSettingStatement(line, [&](const SettingStatement& statement) {
    found.push_back({std::string(statement.text), statement.key, statement.value});
  });
  return found;
}

TEST(SettingStatementTest, ReadsWhatEachStatementSets) {
  struct Case {
    std::string line;
    std::vector<Found> found;
  };
  // Text keeps the source spelling without line number, indentation or trailing comment, while key
  // and value are normalized: "$let  win=1" gives "$LET WIN" and "1". An unrecognized value, as in
  // "OPTION BASE x", still reports the statement, with an empty value.
  const Case cases[] = {
      {"OPTION BASE 1", {{"OPTION BASE 1", "OPTION BASE", "1"}}},
      {"  option  base 0 ' arrays from 0", {{"option  base 0", "OPTION BASE", "0"}}},
      {"CLS: OPTION BASE 1: DIM a(5)", {{"OPTION BASE 1", "OPTION BASE", "1"}}},
      {"10 Option Base 1", {{"Option Base 1", "OPTION BASE", "1"}}},
      {"OPTION BASE x", {{"OPTION BASE x", "OPTION BASE", ""}}},
      {"$CHECKING:OFF", {{"$CHECKING:OFF", "$CHECKING", "off"}}},
      {"  $checking : on ' again", {{"$checking : on", "$CHECKING", "on"}}},
      {"$CHECKING:MAYBE", {{"$CHECKING:MAYBE", "$CHECKING", ""}}},
      {"$LET DEBUG = TRUE", {{"$LET DEBUG = TRUE", "$LET DEBUG", "true"}}},
      {"$let  win=1", {{"$let  win=1", "$LET WIN", "1"}}},
      {"$LET", {}},
      {"$LET X", {{"$LET X", "$LET", ""}}},
      {"$SEGMENT", {{"$SEGMENT", "$SEGMENT", ""}}},
      {"  $segment ' code", {{"$segment", "$SEGMENT", ""}}},
      // Names and other statements that only look alike.
      {"OPTION EXPLICIT", {}},
      {"Option = 1", {}},
      {"OPTIONBASE 1", {}},
      {"PRINT \"OPTION BASE 1\"", {}},
      {"' OPTION BASE 1", {}},
      {"$CHECKINGS:OFF", {}},
      {"$LETTER", {}},
      {"$SEGMENTS", {}},
      {"x = 1: $CHECKING:OFF", {}},
      {"'$CHECKING:OFF", {}},
      {"$IF X THEN", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SettingsOf(c.line), c.found) << c.line;
}

TEST(DataStatementTest, FoundAtEveryStatementStart) {
  struct Case {
    std::string line;
    bool data;
  };
  // A colon inside a comment starts no statement, so "READ a ' : DATA 1" is false, and "data = 5"
  // is an assignment.
  const Case cases[] = {
      {"DATA 1, 2, 3", true},       {"  data \"a\", b", true},
      {"100 DATA 5", true},         {"Table: DATA 1", true},
      {"READ a: DATA 7", true},     {"DATA", true},
      {"data = 5", false},          {"DATAS 1", false},
      {"' DATA 1", false},          {"REM DATA 1", false},
      {"PRINT \"DATA 1\"", false},  {"x = data", false},
      {"READ a ' : DATA 1", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HoldsDataStatement(c.line), c.data) << c.line;
}

TEST(DeclarationLineTest, OpensAndClosesLibraryBlocks) {
  struct Case {
    std::string line;
    DeclarationLine kind;
    // Compared only for kOpen rows, so the others leave it empty.
    std::string words;
  };
  // The words must stand apart: "ENDDECLARE" and "DECLARE DYNAMICLIBRARY" are both kNone.
  const Case cases[] = {
      {"DECLARE LIBRARY \"kernel32\"", DeclarationLine::kOpen, "DECLARE LIBRARY"},
      {"  declare library", DeclarationLine::kOpen, "DECLARE LIBRARY"},
      {"DECLARE DYNAMIC LIBRARY \"user32\"", DeclarationLine::kOpen, "DECLARE DYNAMIC LIBRARY"},
      {"Declare  CustomType  Library", DeclarationLine::kOpen, "DECLARE CUSTOMTYPE LIBRARY"},
      {"DECLARE STATIC LIBRARY \"x\"", DeclarationLine::kOpen, "DECLARE STATIC LIBRARY"},
      {"END DECLARE", DeclarationLine::kClose, ""},
      {"  end  declare ' libs", DeclarationLine::kClose, ""},
      {"DECLARE SUB Alpha ()", DeclarationLine::kNone, ""},
      {"DECLARE FUNCTION Library% ()", DeclarationLine::kNone, ""},
      {"DECLARE LIBRARYX", DeclarationLine::kNone, ""},
      {"DECLARE DYNAMICLIBRARY", DeclarationLine::kNone, ""},
      {"' DECLARE LIBRARY", DeclarationLine::kNone, ""},
      {"END DECLARES", DeclarationLine::kNone, ""},
      {"ENDDECLARE", DeclarationLine::kNone, ""},
      {"END SUB", DeclarationLine::kNone, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeclarationLineOf(c.line), c.kind) << c.line;
    if (c.kind == DeclarationLine::kOpen) {
      EXPECT_EQ(DeclarationWordsOf(c.line), c.words);
    }
  }
}

}  // namespace
}  // namespace bastidy
