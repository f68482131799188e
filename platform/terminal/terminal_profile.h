// What the terminal in front of us can do, judged from the environment the
// way terminal programs always have: TERM, NO_COLOR and the locale.
#pragma once

namespace bastidy {

enum class ColourDepth {
  kMonochrome,  // no colour at all: shown as the monochrome display
  kEight,       // ANSI 30-37/40-47; bright foregrounds become bold
  kSixteen,     // also the bright foregrounds 90-97
};

struct TerminalProfile {
  ColourDepth colours = ColourDepth::kSixteen;
  bool utf8 = true;   // glyphs go out as UTF-8, else as ASCII look-alikes
  bool mouse = true;  // xterm mouse reports can be asked for
};

// Null pointers stand for unset variables. The locale is the first of
// LC_ALL, LC_CTYPE, LANG that is set and not empty.
struct TerminalEnvironment {
  const char* term = nullptr;
  const char* noColor = nullptr;
  const char* lcAll = nullptr;
  const char* lcCtype = nullptr;
  const char* lang = nullptr;
};

TerminalProfile ProfileFor(const TerminalEnvironment& environment);
TerminalEnvironment CurrentEnvironment();

}  // namespace bastidy
