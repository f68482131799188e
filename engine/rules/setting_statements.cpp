/*
 * Recognises, in one line of BASIC source, the statements whose effect depends on their position,
 * and turns each into a kind, a key and a normalised value that can be compared as strings.
 * ForEachSettingStatement tries SettingMetacommandOf on the line first and, failing that, walks
 * its statements with OptionBaseAt. A value that cannot be read stays empty instead of failing the
 * match, and SettingsRecorder then gives it a number of its own. The text of a statement is a view
 * into the line, so the line's bytes must outlive it. DATA and library declaration lines are only
 * classified.
 */
#include "engine/rules/setting_statements.h"

#include <array>

namespace bastidy {

namespace {

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Lower case, runs of blanks as one, none at either end.
std::string Collapsed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (IsBlank(c)) {
      // A blank is added only after a non-blank, so leading blanks vanish and at most one is left
      // at the end for the pop below: "  A   B " gives "a b".
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += LowerAscii(c);
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return out;
}

// `word` at `at` as a keyword: a whole word, with no "=" after it (which
// would make it a variable).
bool KeywordAt(std::string_view line, size_t at, std::string_view word) {
  if (!WordAt(line, at, word)) return false;
  const size_t after = SkipBlanks(line, at + word.size());
  return after >= line.size() || line[after] != '=';
}

// Where the words of a line start: after blanks and a line number.
size_t LineWordsStart(std::string_view line) {
  return SkipBlanks(line, FirstStatementStart(line));
}

// The text of a metacommand from `at` up to a comment ("'"), trailing
// blanks dropped.
std::string_view MetacommandText(std::string_view line, size_t at) {
  std::string_view text = line.substr(at);
  // Without a comment find returns npos, and substr then keeps the whole text.
  return TrimRight(text.substr(0, text.find('\'')));
}

// Returns true even when the value cannot be read, since the caller has already matched the word.
// The value is not cleared here, so `statement` must come in fresh.
bool CheckingAt(std::string_view line, size_t at, SettingStatement& statement) {
  const std::string_view text = MetacommandText(line, at);
  statement.text = text;
  statement.kind = SettingKind::kChecking;
  statement.key = "$CHECKING";
  // 9 is the length of "$CHECKING"; `text` starts at its "$".
  size_t next = SkipBlanks(text, 9);
  if (next < text.size() && text[next] == ':') {
    next = SkipBlanks(text, next + 1);
    for (std::string_view value : {std::string_view("off"), std::string_view("on")}) {
      // The word must reach the end of the text: "$CHECKING:OFF" gives "off", while "$CHECKING:OFF
      // 1" leaves the value empty.
      if (WordAt(text, next, value) && SkipBlanks(text, next + value.size()) == text.size()) {
        statement.value = std::string(value);
      }
    }
  }
  return true;
}

bool LetAt(std::string_view line, size_t at, SettingStatement& statement) {
  const std::string_view text = MetacommandText(line, at);
  statement.text = text;
  statement.kind = SettingKind::kLet;
  // For "$LET Ver = 2" the name spans 5 to 8 and "=" stands at 9, giving the key "$LET VER" and
  // the value "2".
  size_t name = SkipBlanks(text, 4);
  size_t end = name;
  while (end < text.size() && IsWordByte(text[end])) ++end;
  const size_t equals = SkipBlanks(text, end);
  statement.key = "$LET " + UpperAscii(text.substr(name, end - name));
  if (end > name && equals < text.size() && text[equals] == '=') {
    statement.value = Collapsed(text.substr(equals + 1));
  }
  // With no name, no "=" or nothing after it, the setting is tied to no name and goes under the
  // bare key.
  if (statement.value.empty()) statement.key = "$LET";
  return true;
}

}  // namespace

// `statement` is written only once both words have matched, so a false return leaves it untouched.
bool OptionBaseAt(std::string_view line, size_t at, SettingStatement& statement) {
  at = SkipBlanks(line, at);
  if (at >= line.size() || LowerAscii(line[at]) != 'o' || !KeywordAt(line, at, "option")) {
    return false;
  }
  const size_t base = SkipBlanks(line, at + 6);
  // An unmoved position means no blank followed "option", so the two words are not separate.
  if (base == at + 6 || !WordAt(line, base, "base")) return false;
  bool comment = false;
  const size_t end = StatementEnd(line, base + 4, comment);
  statement.text = TrimRight(line.substr(at, end - at));
  statement.kind = SettingKind::kOptionBase;
  statement.key = "OPTION BASE";
  const std::string value = Collapsed(line.substr(base + 4, end - base - 4));
  // Only a literal 0 or 1 is kept; an expression leaves the value empty, as its result is not
  // known here. "OPTION BASE 1: DIM a(5)" gives "1".
  statement.value = value == "0" || value == "1" ? value : std::string();
  return true;
}

bool SettingMetacommandOf(std::string_view line, SettingStatement& statement) {
  const size_t at = LineWordsStart(line);
  if (at >= line.size() || line[at] != '$') return false;
  if (WordAt(line, at + 1, "checking")) return CheckingAt(line, at, statement);
  // at + 4 is the byte after "$LET"; a blank is required there, so a bare "$LET" at the line's end
  // is no setting.
  if (WordAt(line, at + 1, "let") && at + 4 < line.size() && IsBlank(line[at + 4])) {
    return LetAt(line, at, statement);
  }
  if (WordAt(line, at + 1, "segment")) {
    statement.text = MetacommandText(line, at);
    statement.kind = SettingKind::kSegment;
    statement.key = "$SEGMENT";
    return true;
  }
  return false;
}

bool HoldsDataStatement(std::string_view line) {
  // After a trailing ":" `at` equals the line's size, which the check on `word` must allow for
  // before it reads a byte.
  for (size_t at = FirstStatementStart(line); at <= line.size();) {
    const size_t word = SkipBlanks(line, at);
    if (word < line.size() && LowerAscii(line[word]) == 'd' && KeywordAt(line, word, "data")) {
      return true;
    }
    bool comment = false;
    const size_t end = StatementEnd(line, at, comment);
    // A comment takes the rest of the line, so a "data" behind it does not count.
    if (comment || end >= line.size()) return false;
    at = end + 1;
  }
  return false;
}

DeclarationLine DeclarationLineOf(std::string_view line) {
  const size_t at = LineWordsStart(line);
  if (at >= line.size()) return DeclarationLine::kNone;
  const char first = LowerAscii(line[at]);
  if (first == 'e' && WordAt(line, at, "end")) {
    const size_t next = SkipBlanks(line, at + 3);
    // Needs a blank between the words; a plain END or an END SUB is kNone.
    return next > at + 3 && WordAt(line, next, "declare") ? DeclarationLine::kClose
                                                          : DeclarationLine::kNone;
  }
  if (first != 'd' || !WordAt(line, at, "declare")) return DeclarationLine::kNone;
  size_t next = SkipBlanks(line, at + 7);
  if (next == at + 7) return DeclarationLine::kNone;
  for (std::string_view kind :
       {std::string_view("dynamic"), std::string_view("customtype"), std::string_view("static")}) {
    if (WordAt(line, next, kind)) {
      const size_t after = SkipBlanks(line, next + kind.size());
      // At most one kind word is taken, and a blank must separate it from what follows.
      if (after == next + kind.size()) return DeclarationLine::kNone;
      next = after;
      break;
    }
  }
  // "DECLARE SUB Foo" ends here as kNone, because its next word is not "library".
  return WordAt(line, next, "library") ? DeclarationLine::kOpen : DeclarationLine::kNone;
}

// Expects a line that DeclarationLineOf calls kOpen: it skips the 7 letters of "declare" without
// testing them and does not look for "library".
std::string DeclarationWordsOf(std::string_view openingLine) {
  const size_t at = SkipBlanks(openingLine, LineWordsStart(openingLine) + 7);
  for (std::string_view kind :
       {std::string_view("dynamic"), std::string_view("customtype"), std::string_view("static")}) {
    if (WordAt(openingLine, at, kind)) return "DECLARE " + UpperAscii(kind) + " LIBRARY";
  }
  return "DECLARE LIBRARY";
}

}  // namespace bastidy
