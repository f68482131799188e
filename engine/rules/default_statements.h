// Statements that set the default type of names by their first letter
// (DEFINT A-Z, DEFSTR S, _DEFINE A-C, X AS LONG, ...) and the metacommands
// that set the default for arrays ('$DYNAMIC, REM $STATIC). Each acts on the
// lines below it.
//
// A statement is found at the start of a line after blanks and tabs, or
// after a ":" that stands outside quotes, in any letter case. A metacommand
// is a comment ("'" or REM) whose text begins, after blanks, with "$".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bastidy {

// Bits 0-25 of a statement's slots are the letters A-Z; bit 26 is the
// default for arrays.
inline constexpr int kLetterSlots = 26;
inline constexpr int kArraySlot = 26;
inline constexpr int kSlotCount = 27;
inline constexpr uint32_t kAllLetters = (uint32_t{1} << kLetterSlots) - 1;

struct DefaultStatement {
  // The statement as written, from its keyword to before the next statement
  // or comment, trailing blanks dropped.
  std::string_view text;
  uint32_t slots = 0;
  // Lower case, blanks collapsed: "integer", "string", "_unsigned long" for
  // the letters; "dynamic" or "static" for arrays. Empty when the letters
  // cannot be read: the statement then counts as setting every letter.
  std::string value;
};

// Calls found(statement) for every such statement of `line`, in order.
template <typename Found>
void ForEachDefaultStatement(std::string_view line, Found&& found);

// The statement starting at `at` in `line` (blanks before it skipped), if
// it is one; false otherwise.
bool DefaultStatementAt(std::string_view line, size_t at, DefaultStatement& statement);

// Where the statement starting at `at` ends: at a ":" outside quotes, at a
// comment, or at the end of the line. Sets `comment` when a comment ends it,
// after which the line holds no more statements.
size_t StatementEnd(std::string_view line, size_t at, bool& comment);

// Where the line's first statement may start: after blanks and a line
// number ("100 DEFSTR A-Z"), if there is one.
size_t FirstStatementStart(std::string_view line);

template <typename Found>
void ForEachDefaultStatement(std::string_view line, Found&& found) {
  for (size_t at = FirstStatementStart(line); at <= line.size();) {
    DefaultStatement statement;
    if (DefaultStatementAt(line, at, statement)) found(statement);
    bool comment = false;
    size_t end = StatementEnd(line, at, comment);
    if (comment || end >= line.size()) return;
    at = end + 1;
  }
}

}  // namespace bastidy
