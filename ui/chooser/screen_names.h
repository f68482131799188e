// How the names of the file system appear on the PC screen, where every
// cell shows one byte as its code page 437 glyph.
#pragma once

#include <cstddef>
#include <string>

namespace bastidy {

// Ends a text that was cut to fit its place (glyph 10h, a right-pointing
// triangle).
constexpr char kCutMark = '\x10';

// The cells that show a name: a name that is valid UTF-8 shows each
// character as its code page 437 glyph, or "?" where the PC has none; any
// other name shows its bytes as they are.
std::string ScreenName(const std::string& name);

// text when it fits in cells; otherwise its first cells - 1 characters and
// the cut mark.
std::string CutToCells(const std::string& text, std::size_t cells);

// A name in at most cells characters: a name too long keeps its start and
// its end, joined by "~" in place of the middle; the end holds the whole
// extension when there is room for it beside a start, and otherwise takes
// half the room ("a_really_long_~ogram_name.bas" in 29 cells).
std::string ShortenName(const std::string& name, std::size_t cells);

// The screen text of a path of the form "C:\WORK\SRC\" in at most cells
// characters, shortened as a name is: a path too long keeps its start and
// its end around a "~". The end holds the last directory's name whole, the
// folder the user is in, when there is room for it beside the drive and root:
// "C:\home\user\projects\src\" reads "C:\home\user~ojects\src\" in 24 cells.
std::string ScreenPath(const std::string& path, std::size_t cells);

}  // namespace bastidy
