// Statements besides the default types whose effect depends on where they
// stand among the procedures, and the lines that open and close a library
// declaration block.
//
// OPTION BASE n and DATA are found at the start of a statement (after
// blanks and a line number, or after a ":" outside quotes); the
// metacommands $CHECKING, $LET and $SEGMENT, and the declaration lines, at
// the start of a line after blanks (and a line number). All of them in any
// letter case. As with the default types, a keyword followed by "=" is a
// variable ("data = 5", "Option = 1").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/rules/default_statements.h"
#include "engine/rules/line_words.h"

namespace bastidy {

enum class SettingKind : uint8_t {
  kOptionBase,  // the lower bound of arrays dimensioned below it
  kChecking,    // $CHECKING:OFF / ON, the run-time checks of the code below
  kLet,         // $LET NAME = value, what a $IF below it sees of NAME
  kSegment,     // $SEGMENT, a new code segment for everything below it
};

struct SettingStatement {
  // As written, from its keyword to before the next statement or comment,
  // trailing blanks dropped.
  std::string_view text;
  SettingKind kind = SettingKind::kOptionBase;
  // What is set: "OPTION BASE", "$CHECKING", "$SEGMENT", or "$LET " and the
  // name in upper case.
  std::string key;
  // Lower case, blanks collapsed: "1", "off", the value given to a $LET
  // name. Empty when it cannot be read, and for every $SEGMENT: the
  // statement then counts as setting a value of its own.
  std::string value;
};

// Calls found(statement) for every such statement of `line`, in order.
template <typename Found>
void ForEachSettingStatement(std::string_view line, Found&& found);

// The OPTION BASE statement starting at `at` in `line` (blanks before it
// skipped), if it is one.
bool OptionBaseAt(std::string_view line, size_t at, SettingStatement& statement);

// The metacommand that starts `line`, if it is one of the three.
bool SettingMetacommandOf(std::string_view line, SettingStatement& statement);

// `line` holds a DATA statement.
bool HoldsDataStatement(std::string_view line);

enum class DeclarationLine : uint8_t {
  kNone,
  kOpen,   // DECLARE [DYNAMIC | CUSTOMTYPE | STATIC] LIBRARY
  kClose,  // END DECLARE
};

DeclarationLine DeclarationLineOf(std::string_view line);

// "DECLARE LIBRARY", "DECLARE DYNAMIC LIBRARY", ...: the words of an
// opening line, upper case, single blanks.
std::string DeclarationWordsOf(std::string_view openingLine);

template <typename Found>
void ForEachSettingStatement(std::string_view line, Found&& found) {
  if (SettingStatement metacommand; SettingMetacommandOf(line, metacommand)) {
    found(metacommand);
    return;
  }
  for (size_t at = FirstStatementStart(line); at <= line.size();) {
    if (SettingStatement statement; OptionBaseAt(line, at, statement)) found(statement);
    bool comment = false;
    const size_t end = StatementEnd(line, at, comment);
    if (comment || end >= line.size()) return;
    at = end + 1;
  }
}

}  // namespace bastidy
