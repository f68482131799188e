/*
 * Tests how statements that set a default type for first letters, or a default for arrays, are
 * read from a line, and how block masks hint at the lines that may hold one. StatementsOf gathers
 * what ForEachDefaultStatement reports, in order, as Found values that one table compares whole.
 * The last test goes through MasksOfBlocks on raw text instead, because a statement without a hint
 * would never get as far as being read.
 */
#include "engine/rules/default_statements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scan/internal/block_masks.h"

namespace bastidy {
namespace {

// One bit per letter, with A in bit 0: Letters('A', 'C') is 7 and Letters('X', 'X') is 1 << 23.
// Both ends must be capitals, since 'a' would shift a 32-bit value by 32, which is undefined.
uint32_t Letters(char first, char last) {
  uint32_t slots = 0;
  for (char c = first; c <= last; ++c) slots |= uint32_t{1} << (c - 'A');
  return slots;
}

// Array defaults have a slot of their own in the same mask, so '$DYNAMIC is expected to set this
// bit and no letter.
constexpr uint32_t kArrays = uint32_t{1} << kArraySlot;

// Equality compares all three fields, so a case also fixes the exact extent and spelling of the
// reported text.
struct Found {
  std::string text;
  uint32_t slots;
  std::string value;
  bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* out) {
  *out << "{" << f.text << ", " << std::hex << f.slots << ", " << f.value << "}";
}

std::vector<Found> StatementsOf(const std::string& line) {
  std::vector<Found> found;
  // The text is copied into a string of its own, so the results don't depend on how long the text
  // handed to the callback lives.
  ForEachDefaultStatement(line, [&](const DefaultStatement& statement) {
    found.push_back({std::string(statement.text), statement.slots, statement.value});
  });
  return found;
}

TEST(DefaultStatementTest, ReadsLettersTypesAndArrayDefaults) {
  struct Case {
    std::string line;
    std::vector<Found> found;
  };
  // The text keeps the source's case and spacing but loses leading blanks, line number and
  // trailing comment; the value is lower-cased with runs of blanks made one. "DEFLNG A-C, X '
  // counters" thus gives the text "DEFLNG A-C, X", the slots 7 | 1 << 23 and the value "long".
  const Case cases[] = {
      {"DEFINT A-Z", {{"DEFINT A-Z", Letters('A', 'Z'), "integer"}}},
      {"  defstr s", {{"defstr s", Letters('S', 'S'), "string"}}},
      {"DEFLNG A-C, X ' counters",
       {{"DEFLNG A-C, X", Letters('A', 'C') | Letters('X', 'X'), "long"}}},
      {"DEFDBL a - c,x,y", {{"DEFDBL a - c,x,y", Letters('A', 'C') | Letters('X', 'Y'), "double"}}},
      {"DEFSNG A-Z", {{"DEFSNG A-Z", Letters('A', 'Z'), "single"}}},
      {"DEFCUR M: DEFEXT E",
       {{"DEFCUR M", Letters('M', 'M'), "currency"}, {"DEFEXT E", Letters('E', 'E'), "extended"}}},
      {"DEFQUD Q", {{"DEFQUD Q", Letters('Q', 'Q'), "quad"}}},
      {"DEFBYT B: DEFWRD W: DEFDWD D",
       {{"DEFBYT B", Letters('B', 'B'), "byte"},
        {"DEFWRD W", Letters('W', 'W'), "word"},
        {"DEFDWD D", Letters('D', 'D'), "dword"}}},
      {"_DEFINE A-Z AS _UNSIGNED   LONG",
       {{"_DEFINE A-Z AS _UNSIGNED   LONG", Letters('A', 'Z'), "_unsigned long"}}},
      {"_define i AS integer", {{"_define i AS integer", Letters('I', 'I'), "integer"}}},
      // Any statement of a line, outside quotes and before the comment.
      {"CLS: DEFINT I-N", {{"DEFINT I-N", Letters('I', 'N'), "integer"}}},
      {"PRINT \"a: DEFSTR S\": DEFINT I", {{"DEFINT I", Letters('I', 'I'), "integer"}}},
      {"x = 1 ' : DEFSTR S", {}},
      {"REM DEFSTR S", {}},
      // A line number or a label stands before the first statement.
      {"100 DEFSTR A-Z", {{"DEFSTR A-Z", Letters('A', 'Z'), "string"}}},
      {"  20\tDEFINT I: DEFLNG L",
       {{"DEFINT I", Letters('I', 'I'), "integer"}, {"DEFLNG L", Letters('L', 'L'), "long"}}},
      {"30 '$DYNAMIC", {{"'$DYNAMIC", kArrays, "dynamic"}}},
      {"40 REM $STATIC", {{"REM $STATIC", kArrays, "static"}}},
      {"Start: DEFINT A-Z", {{"DEFINT A-Z", Letters('A', 'Z'), "integer"}}},
      {"50 PRINT 1: DEFSTR S", {{"DEFSTR S", Letters('S', 'S'), "string"}}},
      // The array metacommands.
      {"'$DYNAMIC", {{"'$DYNAMIC", kArrays, "dynamic"}}},
      {"' $static", {{"' $static", kArrays, "static"}}},
      {"REM $DYNAMIC", {{"REM $DYNAMIC", kArrays, "dynamic"}}},
      {"  rem   $STATIC", {{"rem   $STATIC", kArrays, "static"}}},
      {"DIM a(5): '$DYNAMIC", {{"'$DYNAMIC", kArrays, "dynamic"}}},
      {"'$INCLUDE: 'x.bi'", {}},
      {"'$DYNAMICS", {}},
      {"' $DYNAMIC arrays are...", {{"' $DYNAMIC", kArrays, "dynamic"}}},
      {"$DYNAMIC", {}},
      // Letters that cannot be read set every letter to a value of their own.
      {"DEFINT A-", {{"DEFINT A-", kAllLetters, ""}}},
      {"DEFINT Z-A", {{"DEFINT Z-A", kAllLetters, ""}}},
      {"DEFINT AB", {{"DEFINT AB", kAllLetters, ""}}},
      {"DEFINT 1", {{"DEFINT 1", kAllLetters, ""}}},
      {"_DEFINE A-Z", {{"_DEFINE A-Z", kAllLetters, ""}}},
      {"_DEFINE A-Z AS", {{"_DEFINE A-Z AS", kAllLetters, ""}}},
      // Names and other statements that only look alike.
      {"DEFINTX = 1", {}},
      // A variable named like a keyword: an assignment, not a statement.
      {"defExt = RTRIM$(x)", {}},
      {"DefLng = 5", {}},
      {"  DEFCUR\t=\t1", {}},
      {"_define = 2", {}},
      {"x = 1: DefStr = \"a\"", {}},
      {"100 DEFINT =", {}},
      {"DEFINT A-Z: defExt = 1", {{"DEFINT A-Z", Letters('A', 'Z'), "integer"}}},
      {"DEFSTR S ' = text", {{"DEFSTR S", Letters('S', 'S'), "string"}}},
      {"DEFINT", {}},
      {"DEF FNa(x) = x * 2", {}},
      {"DEF SEG = &HB800", {}},
      {"x = DEFINT", {}},
      {"_DEFINEX A", {}},
      {"PRINT \"DEFINT A-Z\"", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(StatementsOf(c.line), c.found) << c.line;
}

// The scan reads only lines with a default hint; every statement must leave
// one, at any place in the 64-byte blocks.
TEST(DefaultHintsTest, EveryStatementLeavesAHintAndPlainLinesNone) {
  auto hinted = [](const std::string& text) {
    BlockMasks masks[4];
    // Rounds up, so a partly filled last block is scanned too: with 64-byte blocks, 70 characters
    // take two.
    const size_t blocks = (text.size() + kMaskBlock - 1) / kMaskBlock;
    MasksOfBlocks(text, 0, blocks, masks);
    return masks[0].defaultHints | masks[1].defaultHints | masks[2].defaultHints |
           masks[3].defaultHints;
  };
  for (const std::string line : {"DEFINT A-Z", "_define a AS LONG", "'$DYNAMIC", "REM $static",
                                 "x = 1: DefStr S", "' $Dynamic"}) {
    // Steps of 7 move the statement across the block borders: at shift 63 its first character is
    // the last of block one and the rest lies in block two. The largest shift is 126, which keeps
    // the text well inside the four masks.
    for (size_t shift = 0; shift < 130; shift += 7) {
      const std::string text = std::string(shift, ' ') + line;
      ASSERT_LE(text.size(), 256u);
      EXPECT_NE(hinted(text), 0u) << shift << " " << line;
    }
  }
  // A lone "$", a plain comment mark or the start "de" is too little to leave a hint.
  for (const std::string line :
       {"PRINT x", "  CALL Alpha", "name$ = \"a\"", "x = 1 ' note", "de", "$"}) {
    EXPECT_EQ(hinted(line), 0u) << line;
  }
}

}  // namespace
}  // namespace bastidy
