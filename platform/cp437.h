// Code page 437, the PC character set, as glyphs a terminal can show.
//
// Every one of the 256 codes has a printable glyph, the controls 01h-1Fh and
// 7Fh included (the PC shows them as smileys, arrows and a house), so no byte
// of a file name or file content can ever reach the terminal as a control.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bastidy {

// The Unicode code point of the glyph for code; code 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t code);

// A printable ASCII look-alike (20h-7Eh) for terminals that cannot show UTF-8.
char Cp437ToAscii(std::uint8_t code);

// The code of a typed character: ASCII 20h-7Eh as itself, other characters
// through the upper half of the table. None for characters the PC cannot
// type (and for the control-picture glyphs, which would come back as controls).
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

// Appends the UTF-8 encoding of character to out.
void AppendUtf8(char32_t character, std::string& out);

}  // namespace bastidy
