// The text rules that decide everything the organizer knows about a line.
//
// The organizer never parses BASIC: a line starts a procedure when it begins
// with "sub ", "function ", "fastproc ", "callback function " or "thread
// function " in any letter case, and a procedure line ends the procedure
// when its code (quoted text and comments removed) holds "end sub", "end
// function" or "end fastproc". Lines are byte strings of code page 437.
#pragma once

#include <string>
#include <string_view>

namespace bastidy {

// "'" followed by 78 dashes: the comment line written before each procedure
// when dividers are asked for, and dropped from the main section on re-runs.
inline constexpr std::string_view DividerLine =
    "'------------------------------------------------------------------------------";

// A-Z and the seven code page 437 capitals with a lower-case twin (Ç Ä Å É Ö
// Ü Ñ) become lower case; every other byte stays.
std::string LowerCase(std::string_view text);

// The letters a header line can begin with: s, f, c and t in either case.
inline bool IsHeaderLetter(char c) {
  c = static_cast<char>(c | 0x20);
  return c == 's' || c == 'f' || c == 'c' || c == 't';
}

// Column 1 holds "sub ", "function ", "fastproc ", "callback function " or
// "thread function " in any letter case (single blanks, not tabs, between
// the words and after the keyword).
bool IsHeaderLine(std::string_view line);

// The lower-cased rest of a header line after its whole keyword and one
// blank.
std::string SortKeyOf(std::string_view headerLine);
// The same rest in the line's own letter case.
std::string_view KeyTextOf(std::string_view headerLine);
// "SUB", "FUNCTION", "FASTPROC", "CALLBACK FUNCTION" or "THREAD FUNCTION".
std::string HeaderKeyword(std::string_view headerLine);
// The end text of the procedure a header line opens: "END SUB", "END
// FUNCTION" or "END FASTPROC".
std::string_view EndTextOf(std::string_view headerLine);

bool IsDividerLine(std::string_view line);

// The lower-cased line without quoted text (quotes included; an unclosed
// quote drops the rest) and cut before the first "rem " or "'".
std::string CodePart(std::string_view line);

// The code part holds "end sub", "end function" or "end fastproc".
bool IsProcedureEnd(std::string_view line);

// A header line that is a whole procedure: after a ":" its code part holds
// an end text ("SUB Beep1: BEEP: END SUB").
bool HeaderEndsProcedure(std::string_view headerLine);

// A line that is only a comment ("'" or REM after blanks and tabs), and
// neither a metacommand ("'" or REM, then blanks, then "$") nor DividerLine:
// such lines directly above a header line are that procedure's comment
// block.
bool IsCommentLine(std::string_view line);

}  // namespace bastidy
