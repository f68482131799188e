/*
 * Translates character codes both ways through constant tables, with 20h-7Eh passed through
 * unchanged because they mean the same in ASCII and Unicode. For display, a code becomes a code
 * point in Cp437ToUnicode, which AppendUtf8 can then encode, or a single look-alike byte in
 * Cp437ToAscii. For typed input, UnicodeToCp437 searches the upper glyph table backwards, so one
 * table serves both directions and its order must not change. Nothing here keeps mutable state, so
 * the calls need no particular order.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>

namespace bastidy {
namespace {

// 00h-1Fh: the glyphs the PC draws for the control codes (00h is a blank).
constexpr std::array<char32_t, 32> kLowGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// 80h-FFh: accented letters, box drawing, shades and blocks, Greek and maths.
constexpr std::array<char32_t, 128> kHighGlyphs = {
    // 80h
    U'\u00C7',
    U'\u00FC',
    U'\u00E9',
    U'\u00E2',
    U'\u00E4',
    U'\u00E0',
    U'\u00E5',
    U'\u00E7',
    U'\u00EA',
    U'\u00EB',
    U'\u00E8',
    U'\u00EF',
    U'\u00EE',
    U'\u00EC',
    U'\u00C4',
    U'\u00C5',
    // 90h
    U'\u00C9',
    U'\u00E6',
    U'\u00C6',
    U'\u00F4',
    U'\u00F6',
    U'\u00F2',
    U'\u00FB',
    U'\u00F9',
    U'\u00FF',
    U'\u00D6',
    U'\u00DC',
    U'\u00A2',
    U'\u00A3',
    U'\u00A5',
    U'\u20A7',
    U'\u0192',
    // A0h
    U'\u00E1',
    U'\u00ED',
    U'\u00F3',
    U'\u00FA',
    U'\u00F1',
    U'\u00D1',
    U'\u00AA',
    U'\u00BA',
    U'\u00BF',
    U'\u2310',
    U'\u00AC',
    U'\u00BD',
    U'\u00BC',
    U'\u00A1',
    U'\u00AB',
    U'\u00BB',
    // B0h
    U'\u2591',
    U'\u2592',
    U'\u2593',
    U'\u2502',
    U'\u2524',
    U'\u2561',
    U'\u2562',
    U'\u2556',
    U'\u2555',
    U'\u2563',
    U'\u2551',
    U'\u2557',
    U'\u255D',
    U'\u255C',
    U'\u255B',
    U'\u2510',
    // C0h
    U'\u2514',
    U'\u2534',
    U'\u252C',
    U'\u251C',
    U'\u2500',
    U'\u253C',
    U'\u255E',
    U'\u255F',
    U'\u255A',
    U'\u2554',
    U'\u2569',
    U'\u2566',
    U'\u2560',
    U'\u2550',
    U'\u256C',
    U'\u2567',
    // D0h
    U'\u2568',
    U'\u2564',
    U'\u2565',
    U'\u2559',
    U'\u2558',
    U'\u2552',
    U'\u2553',
    U'\u256B',
    U'\u256A',
    U'\u2518',
    U'\u250C',
    U'\u2588',
    U'\u2584',
    U'\u258C',
    U'\u2590',
    U'\u2580',
    // E0h
    U'\u03B1',
    U'\u00DF',
    U'\u0393',
    U'\u03C0',
    U'\u03A3',
    U'\u03C3',
    U'\u00B5',
    U'\u03C4',
    U'\u03A6',
    U'\u0398',
    U'\u03A9',
    U'\u03B4',
    U'\u221E',
    U'\u03C6',
    U'\u03B5',
    U'\u2229',
    // F0h
    U'\u2261',
    U'\u00B1',
    U'\u2265',
    U'\u2264',
    U'\u2320',
    U'\u2321',
    U'\u00F7',
    U'\u2248',
    U'\u00B0',
    U'\u2219',
    U'\u00B7',
    U'\u221A',
    U'\u207F',
    U'\u00B2',
    U'\u25A0',
    U'\u00A0',
};

// The same codes in ASCII: corners and junctions become '+', lines '-' and
// '|', shades and blocks '#', letters lose their accents.
constexpr char kLowAscii[] = " oO*+**o.oO%%dd*><|!PS_|^v><L-^v";
// The eight literals join into one string whose index is the code minus 80h, so each row must hold
// exactly 16 characters: 9Bh is index 27, the 'c' in the second row.
constexpr char kHighAscii[] =
    "CueaaaaceeeiiiAA"   // 80h
    "EaAooouuyOUcLYPf"   // 90h
    "aiounNao?--%%!<>"   // A0h
    ":%#|++++++|+++++"   // B0h
    "++++-++++++++=++"   // C0h
    "+++++++++++#_||-"   // D0h
    "aBGpSsutFTOd8fen"   // E0h
    "=+><()/~o..vn2# ";  // F0h

// Both sizes count the closing NUL, 32 + 1 and 128 + 1. A dropped or extra character would shift
// every look-alike after it, and this stops the build instead.
static_assert(sizeof(kLowAscii) == 33 && sizeof(kHighAscii) == 129);

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) {
  if (code < 0x20) return kLowGlyphs[code];
  // 7Fh belongs to neither table, so it must be caught before the ASCII range below returns it as
  // a control.
  if (code == 0x7F) return U'\u2302';
  if (code < 0x80) return code;
  return kHighGlyphs[code - 0x80];
}

char Cp437ToAscii(std::uint8_t code) {
  if (code < 0x20) return kLowAscii[code];
  if (code == 0x7F) return '^';
  if (code < 0x80) return static_cast<char>(code);
  return kHighAscii[code - 0x80];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t character) {
  // Stops short of 7Fh: that code and the controls below 20h fall through to the search, match
  // nothing and give no code.
  if (character >= 0x20 && character < 0x7F) return static_cast<std::uint8_t>(character);
  // U+00A0 is typed as a space far more often than meant as code FFh.
  if (character == U'\u00A0') return ' ';
  auto found = std::find(kHighGlyphs.begin(), kHighGlyphs.end(), character);
  if (found == kHighGlyphs.end()) return std::nullopt;
  // The position in the table gives the code back: U+00E9 is at index 2, so it returns 82h.
  return static_cast<std::uint8_t>(0x80 + (found - kHighGlyphs.begin()));
}

void AppendUtf8(char32_t character, std::string& out) {
  auto c = static_cast<std::uint32_t>(character);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Two bytes carry 5 + 6 bits: U+00E9 becomes C3h A9h.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three bytes carry 4 + 6 + 6 bits, enough for every box and block glyph: U+2588 becomes E2h
    // 96h 88h.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // No glyph in the tables reaches 10000h, so only characters from elsewhere need four bytes.
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace bastidy
