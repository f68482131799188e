// How an attribute byte looks on the terminal, and the shortest SGR sequence
// from one look to the next.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/terminal_profile.h"

namespace bastidy {

struct CellStyle {
  int foreground = 39;  // SGR colour code: 30-37, 90-97, or 39 default
  int background = 49;  // 40-47, or 49 default
  bool bold = false;
  bool dim = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool blank = false;  // the attribute hides the character (MDA 00h)
  bool operator==(const CellStyle&) const = default;
};

// The CGA colours on the ANSI palette (the red and blue bits trade places),
// or the monochrome adapter's plain, bright, underlined and reverse cells.
CellStyle StyleFor(std::uint8_t attribute, ColourDepth depth);

// The SGR sequence that turns style from into to ("" when they look the
// same); the shorter of a change of the differing parts and a reset.
std::string SgrChange(const CellStyle& from, const CellStyle& to);
// A reset followed by everything to sets, for when the terminal's current
// rendition is unknown.
std::string SgrFull(const CellStyle& to);

}  // namespace bastidy
