#include "engine/rules/line_rules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "engine/scan/byte_search.h"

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

// The keywords that open a procedure, each with the blank after it.
constexpr std::array<std::string_view, 5> kHeaderKeywords{"sub ", "function ", "fastproc ",
                                                          "callback function ", "thread function "};

size_t KeywordLength(std::string_view line) {
  if (line.empty() || !IsHeaderLetter(line[0])) return 0;
  for (std::string_view keyword : kHeaderKeywords) {
    if (MatchesAt(line, 0, keyword)) return keyword.size();
  }
  return 0;
}

// Quoted text and its quotes dropped; no lower-casing, no comment cut.
// Hands `append` each piece of the line outside quotes, in order.
template <typename Append>
void ForEachUnquotedPiece(std::string_view line, Append append) {
  while (!line.empty()) {
    size_t open = line.find('"');
    append(line.substr(0, open));
    if (open == std::string_view::npos) return;
    size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) return;  // an unclosed quote drops the rest
    line.remove_prefix(close + 1);
  }
}

void AppendUnquoted(std::string_view line, std::string& out) {
  ForEachUnquotedPiece(line, [&](std::string_view piece) { out.append(piece); });
}

bool EndTextAtBlank(std::string_view code, size_t blank) {
  return blank >= 3 && MatchesAt(code, blank - 3, "end") &&
         (MatchesAt(code, blank + 1, "sub") || MatchesAt(code, blank + 1, "function") ||
          MatchesAt(code, blank + 1, "fastproc"));
}

// No "'" and no "rem " in `code`.
bool NoCommentIn(std::string_view code) {
  if (code.find('\'') != std::string_view::npos) return false;
  for (size_t blank = code.find(' ', 3); blank != std::string_view::npos;
       blank = code.find(' ', blank + 1)) {
    if (MatchesAt(code, blank - 3, "rem")) return false;
  }
  return true;
}

// Whether `code` (unquoted text in any letter case) holds "end sub" or
// "end function" before its first "rem " or "'". Neither end text holds an
// "r" or a "'", so no comment start can overlap the first end text: it
// counts when no comment starts before it.
bool EndBeforeComment(std::string_view code) {
  for (size_t hit = FindEndWordOrQuote(code); hit != std::string_view::npos;
       hit = FindEndWordOrQuote(code, hit + 1)) {
    if (code[hit] != '"' && EndTextAtBlank(code, hit + 3)) return NoCommentIn(code.substr(0, hit));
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
  return LowerCase(KeyTextOf(headerLine));
}

std::string_view KeyTextOf(std::string_view headerLine) {
  return headerLine.substr(KeywordLength(headerLine));
}

std::string HeaderKeyword(std::string_view headerLine) {
  std::string keyword(headerLine.substr(0, KeywordLength(headerLine)));
  if (!keyword.empty()) keyword.pop_back();
  for (char& c : keyword) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return keyword;
}

std::string_view EndTextOf(std::string_view headerLine) {
  return MatchesAt(headerLine, 0, "fastproc ") ? "END FASTPROC"
         : MatchesAt(headerLine, 0, "sub ")    ? "END SUB"
                                               : "END FUNCTION";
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
  // Up to the first quote the code is the line itself: an end text found
  // there settles it, and so does reaching the end without a quote.
  size_t hit = FindEndWordOrQuote(line);
  for (; hit != std::string_view::npos && line[hit] != '"';
       hit = FindEndWordOrQuote(line, hit + 1)) {
    if (EndTextAtBlank(line, hit + 3)) return NoCommentIn(line.substr(0, hit));
  }
  if (hit == std::string_view::npos) return false;
  // Removing quoted text can join the pieces around it into one word, so
  // the rest is checked on the unquoted text. A line of usual length is
  // unquoted on the stack: the threads of a split scan ask the C library
  // for no memory, as a thread's first request makes it set up an arena
  // for that thread, which holds up the page faults of all the others.
  constexpr size_t kOnStack = 1024;
  if (line.size() > kOnStack) {
    std::string unquoted;
    AppendUnquoted(line, unquoted);
    return EndBeforeComment(unquoted);
  }
  char unquoted[kOnStack];
  size_t length = 0;
  ForEachUnquotedPiece(line, [&](std::string_view piece) {
    std::memcpy(unquoted + length, piece.data(), piece.size());
    length += piece.size();
  });
  return EndBeforeComment(std::string_view(unquoted, length));
}

bool HeaderEndsProcedure(std::string_view headerLine) {
  std::string code = CodePart(headerLine);
  size_t colon = code.find(':');
  if (colon == std::string::npos) return false;
  std::string_view rest = std::string_view(code).substr(colon + 1);
  return rest.find("end sub") != std::string_view::npos ||
         rest.find("end function") != std::string_view::npos ||
         rest.find("end fastproc") != std::string_view::npos;
}

bool IsCommentLine(std::string_view line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string_view::npos || IsDividerLine(line)) return false;
  if (line[at] == '\'') {
    ++at;
  } else if (MatchesAt(line, at, "rem")) {
    at += 3;
    // REM is a word of its own: "REMARK = 1" is code.
    if (at < line.size() && line[at] != ' ' && line[at] != '\t') return false;
  } else {
    return false;
  }
  at = line.find_first_not_of(" \t", at);
  return at == std::string_view::npos || line[at] != '$';
}

}  // namespace bastidy
