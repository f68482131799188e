#include "organizer/line_rules.h"

#include <algorithm>
#include <array>

namespace bastidy {

namespace {

constexpr std::array<unsigned char, 256> MakeLowerTable() {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(b);
  for (int b = 'A'; b <= 'Z'; ++b) table[b] = static_cast<unsigned char>(b + 32);
  table[0x80] = 0x87;  // Ç
  table[0x8E] = 0x84;  // Ä
  table[0x8F] = 0x86;  // Å
  table[0x90] = 0x82;  // É
  table[0x99] = 0x94;  // Ö
  table[0x9A] = 0x81;  // Ü
  table[0xA5] = 0xA4;  // Ñ
  return table;
}

constexpr std::array<unsigned char, 256> kLower = MakeLowerTable();

char LowerByte(char c) {
  return static_cast<char>(kLower[static_cast<unsigned char>(c)]);
}

// The keywords are plain ASCII, and no byte outside A-Z lowers to an ASCII
// letter, so matching them needs only ASCII case folding. `lowerWord` is
// lower case; its blanks must match exactly.
bool MatchesAt(std::string_view text, size_t at, std::string_view lowerWord) {
  if (at > text.size() || text.size() - at < lowerWord.size()) return false;
  for (size_t i = 0; i < lowerWord.size(); ++i) {
    if (LowerByte(text[at + i]) != lowerWord[i]) return false;
  }
  return true;
}

size_t KeywordLength(std::string_view line) {
  if (MatchesAt(line, 0, "sub ")) return 4;
  if (MatchesAt(line, 0, "function ")) return 9;
  return 0;
}

// Quoted text and its quotes dropped; no lower-casing, no comment cut.
void AppendUnquoted(std::string_view line, std::string& out) {
  bool insideQuotes = false;
  for (char c : line) {
    if (c == '"') {
      insideQuotes = !insideQuotes;
    } else if (!insideQuotes) {
      out.push_back(c);
    }
  }
}

// Whether `code` (unquoted text in any letter case) holds "end sub" or
// "end function" before its first "rem " or "'". Every one of these words
// ends in, or is followed by, a blank, so only the blanks need a closer
// look. A match of either end text cannot overlap a comment start (neither
// holds an "r" or a "'"), so the first one met decides.
bool EndBeforeComment(std::string_view code) {
  if (size_t quote = code.find('\''); quote != std::string_view::npos) code = code.substr(0, quote);
  for (size_t blank = code.find(' ', 3); blank != std::string_view::npos;
       blank = code.find(' ', blank + 1)) {
    if (MatchesAt(code, blank - 3, "rem")) return false;
    if (MatchesAt(code, blank - 3, "end") &&
        (MatchesAt(code, blank + 1, "sub") || MatchesAt(code, blank + 1, "function"))) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerByte(c);
  return lower;
}

bool IsHeaderLine(std::string_view line) {
  return KeywordLength(line) != 0;
}

std::string SortKeyOf(std::string_view headerLine) {
  return LowerCase(headerLine.substr(KeywordLength(headerLine)));
}

bool IsDividerLine(std::string_view line) {
  return line == DividerLine;
}

std::string CodePart(std::string_view line) {
  std::string code;
  AppendUnquoted(LowerCase(line), code);
  size_t cut = std::min(code.find("rem "), code.find('\''));
  if (cut != std::string::npos) code.resize(cut);
  return code;
}

bool IsProcedureEnd(std::string_view line) {
  if (line.find('"') == std::string_view::npos) return EndBeforeComment(line);
  // Removing quoted text can join the pieces around it into one word, so
  // the check runs on the unquoted text.
  thread_local std::string unquoted;
  unquoted.clear();
  AppendUnquoted(line, unquoted);
  return EndBeforeComment(unquoted);
}

}  // namespace bastidy
