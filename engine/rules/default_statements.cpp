#include "engine/rules/default_statements.h"

#include <array>

#include "engine/rules/line_words.h"

namespace bastidy {

namespace {

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

struct DefKeyword {
  std::string_view suffix;  // after "def"
  std::string_view type;
};

constexpr std::array<DefKeyword, 11> kDefKeywords{{{"int", "integer"},
                                                   {"lng", "long"},
                                                   {"sng", "single"},
                                                   {"dbl", "double"},
                                                   {"str", "string"},
                                                   {"cur", "currency"},
                                                   {"ext", "extended"},
                                                   {"qud", "quad"},
                                                   {"byt", "byte"},
                                                   {"wrd", "word"},
                                                   {"dwd", "dword"}}};

// Letters and letter ranges separated by commas ("A-C, X"); advances `at`
// past them and sets their bits. False when they cannot be read.
bool ReadLetters(std::string_view text, size_t& at, uint32_t& slots) {
  auto letter = [&](size_t position, int& index) {
    if (position >= text.size()) return false;
    const char c = LowerAscii(text[position]);
    if (c < 'a' || c > 'z') return false;
    index = c - 'a';
    return true;
  };
  for (;;) {
    int first = 0;
    at = SkipBlanks(text, at);
    if (!letter(at, first)) return false;
    int last = first;
    at = SkipBlanks(text, at + 1);
    if (at < text.size() && text[at] == '-') {
      at = SkipBlanks(text, at + 1);
      if (!letter(at, last) || last < first) return false;
      at = SkipBlanks(text, at + 1);
    }
    // A letter range stands alone: "AB" is no range.
    if (at < text.size() && IsWordByte(text[at]) && at > 0 && IsWordByte(text[at - 1])) {
      return false;
    }
    for (int k = first; k <= last; ++k) slots |= uint32_t{1} << k;
    if (at >= text.size() || text[at] != ',') return true;
    ++at;
  }
}

// The type after AS, lower case with single blanks.
std::string TypeText(std::string_view text) {
  std::string type;
  for (char c : text) {
    if (IsBlank(c)) {
      if (!type.empty() && type.back() != ' ') type += ' ';
    } else {
      type += LowerAscii(c);
    }
  }
  if (!type.empty() && type.back() == ' ') type.pop_back();
  return type;
}

// The letters and what they are set to, read from `rest` (the statement
// after its keyword); an empty value when they cannot be read.
void ReadDefaults(std::string_view rest, std::string_view type, bool define,
                  DefaultStatement& statement) {
  size_t at = 0;
  uint32_t slots = 0;
  bool readable = ReadLetters(rest, at, slots);
  if (readable && define) {
    at = SkipBlanks(rest, at);
    readable = WordAt(rest, at, "as");
    std::string named = readable ? TypeText(rest.substr(at + 2)) : std::string();
    readable = readable && !named.empty();
    statement.value = named;
  } else if (readable) {
    readable = SkipBlanks(rest, at) == rest.size();
    statement.value = std::string(type);
  }
  if (readable) {
    statement.slots = slots;
  } else {
    statement.slots = kAllLetters;
    statement.value.clear();
  }
}

// A comment's text from `at` on: '$DYNAMIC or '$STATIC after blanks.
bool MetacommandAt(std::string_view line, size_t start, size_t at, DefaultStatement& statement) {
  at = SkipBlanks(line, at);
  if (at >= line.size() || line[at] != '$') return false;
  for (std::string_view word : {std::string_view("dynamic"), std::string_view("static")}) {
    if (WordAt(line, at + 1, word)) {
      statement.text = line.substr(start, at + 1 + word.size() - start);
      statement.slots = uint32_t{1} << kArraySlot;
      statement.value = std::string(word);
      return true;
    }
  }
  return false;
}

}  // namespace

size_t FirstStatementStart(std::string_view line) {
  size_t at = SkipBlanks(line, 0);
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  return at;
}

size_t StatementEnd(std::string_view line, size_t at, bool& comment) {
  at = SkipBlanks(line, at);
  if (WordAt(line, at, "rem")) {
    comment = true;
    return at;
  }
  bool quoted = false;
  for (; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == ':') {
      return at;
    } else if (!quoted && c == '\'') {
      comment = true;
      return at;
    }
  }
  return at;
}

bool DefaultStatementAt(std::string_view line, size_t at, DefaultStatement& statement) {
  at = SkipBlanks(line, at);
  if (at >= line.size()) return false;
  const char c = LowerAscii(line[at]);
  if (c == '\'') return MetacommandAt(line, at, at + 1, statement);
  if (c == 'r') return WordAt(line, at, "rem") && MetacommandAt(line, at, at + 3, statement);
  size_t keywordLength = 0;
  std::string_view type;
  bool define = false;
  if (c == 'd' && TextAt(line, at, "def")) {
    for (const DefKeyword& keyword : kDefKeywords) {
      if (TextAt(line, at + 3, keyword.suffix)) {
        keywordLength = 6;
        type = keyword.type;
      }
    }
  } else if (c == '_' && TextAt(line, at, "_define")) {
    keywordLength = 7;
    define = true;
  }
  // The keyword is followed by blanks, and then by no "=": "DEFINTX" is a
  // name, and so is "DefLng" in "DefLng = 5" (a variable may be called so
  // where the dialect has no such statement).
  if (keywordLength == 0 || at + keywordLength >= line.size() ||
      !IsBlank(line[at + keywordLength])) {
    return false;
  }
  if (const size_t after = SkipBlanks(line, at + keywordLength);
      after < line.size() && line[after] == '=') {
    return false;
  }
  bool comment = false;
  const size_t end = StatementEnd(line, at + keywordLength, comment);
  statement.text = TrimRight(line.substr(at, end - at));
  ReadDefaults(line.substr(at + keywordLength, end - at - keywordLength), type, define, statement);
  return true;
}

}  // namespace bastidy
