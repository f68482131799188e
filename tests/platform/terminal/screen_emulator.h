// A small terminal for tests: understands exactly the sequences the
// terminal console may send, keeps the screen they draw, and records
// anything else as a problem, so that no stray control ever goes unnoticed.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/cell_style.h"

namespace bastidy {

struct EmulatedCell {
  char32_t glyph = U' ';
  CellStyle style;
};

// Apply collects bytes and lets Step consume them one character or sequence at a time; Step prints
// characters itself and passes CSI sequences to Csi. The pen set by Sgr is stored with each cell
// that Print or a clear writes. Rows and columns count from 1.
class ScreenEmulator {
 public:
  ScreenEmulator(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  void Apply(std::string_view bytes) {
    // Output may be cut anywhere, so the unread tail is kept: "\x1b[1" followed by "2H" still
    // moves to row 12.
    pending_ += bytes;
    std::size_t at = 0;
    while (at < pending_.size()) {
      std::size_t used = Step(at);
      if (used == 0) break;  // an unfinished sequence or character: wait for more
      at += used;
    }
    pending_.erase(0, at);
  }

  const EmulatedCell& At(int row, int column) const {
    // Cells are stored row by row: with 80 columns, row 2, column 1 is index 80. The caller has to
    // keep both numbers within the screen.
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  // The characters of one row as UTF-8, columns first..last.
  std::string Text(int row, int first, int last) const;

  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorVisible = true;
  std::map<int, bool> privateModes;  // DEC modes set (h) or reset (l)
  std::vector<std::string> problems;

 private:
  // Returns the number of bytes consumed, or 0 when the sequence or character at that place is not
  // complete yet. Apply stops on 0, so any other outcome must consume at least one byte.
  std::size_t Step(std::size_t at);
  std::size_t Csi(std::size_t at);
  void Sgr(const std::vector<int>& parameters);
  void Print(char32_t glyph);
  void Problem(std::string what, std::size_t at, std::size_t length);

  int rows_;
  int columns_;
  std::vector<EmulatedCell> cells_;
  CellStyle pen_;
  std::string pending_;
};

inline std::string ScreenEmulator::Text(int row, int first, int last) const {
  std::string text;
  for (int column = first; column <= last; ++column) AppendUtf8(At(row, column).glyph, text);
  return text;
}

inline std::size_t ScreenEmulator::Step(std::size_t at) {
  auto byte = static_cast<unsigned char>(pending_[at]);
  if (byte == 0x1B) {
    if (at + 1 >= pending_.size()) return 0;
    if (pending_[at + 1] != '[') {
      Problem("escape sequence", at, 2);
      return 2;
    }
    return Csi(at);
  }
  // Even CR and LF count as problems: the cursor may be moved by CSI sequences and printing only.
  if (byte < 0x20 || byte == 0x7F) {
    Problem("control byte", at, 1);
    return 1;
  }
  if (byte < 0x80) {
    Print(byte);
    return 1;
  }
  // Lead bytes 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF are continuation
  // bytes, so both get length 0 and are reported.
  std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
  if (length == 0) {
    Problem("invalid UTF-8", at, 1);
    return 1;
  }
  if (at + length > pending_.size()) return 0;
  char32_t glyph = byte & (length == 4 ? 0x07 : length == 3 ? 0x0F : 0x1F);
  for (std::size_t i = 1; i < length; ++i) {
    auto next = static_cast<unsigned char>(pending_[at + i]);
    if ((next & 0xC0) != 0x80) {
      Problem("invalid UTF-8", at, i + 1);
      // Consumes just the bytes before the offending one, which is then read afresh and may start
      // a valid character or sequence.
      return i;
    }
    glyph = (glyph << 6) | (next & 0x3F);
  }
  if (glyph >= 0x80 && glyph < 0xA0) Problem("C1 control", at, length);
  Print(glyph);
  return length;
}

inline std::size_t ScreenEmulator::Csi(std::size_t at) {
  std::size_t end = at + 2;
  while (end < pending_.size() && pending_[end] >= 0x20 && pending_[end] <= 0x3F) ++end;
  // Bytes from 0x20 to 0x3F are parameters and intermediates, and the first one outside that range
  // is the final byte. Until it has arrived the sequence is left pending.
  if (end >= pending_.size()) return 0;
  std::string body = pending_.substr(at + 2, end - at - 2);
  char final = pending_[end];
  std::size_t length = end - at + 1;
  bool isPrivate = !body.empty() && body[0] == '?';
  if (isPrivate) body.erase(0, 1);
  std::vector<int> parameters;
  std::size_t start = 0;
  while (!body.empty()) {
    // Without another semicolon, find returns npos, which min turns into the end of the body and
    // so marks the last parameter.
    std::size_t semicolon = std::min(body.find(';', start), body.size());
    std::string number = body.substr(start, semicolon - start);
    if (number.find_first_not_of("0123456789") != std::string::npos) {
      Problem("odd CSI parameters", at, length);
      return length;
    }
    // An omitted number is stored as 0, so ";5" becomes 0 and 5.
    parameters.push_back(number.empty() ? 0 : std::stoi(number));
    if (semicolon == body.size()) break;
    start = semicolon + 1;
  }
  // A missing parameter and an explicit 0 both mean the default, so "\x1b[20H" goes to row 20,
  // column 1.
  auto parameter = [&](std::size_t i, int fallback) {
    return i < parameters.size() && parameters[i] != 0 ? parameters[i] : fallback;
  };
  if (isPrivate && (final == 'h' || final == 'l')) {
    for (int mode : parameters) {
      // Every private mode is recorded for a test to inspect, but only mode 25 changes the
      // emulator's own state.
      privateModes[mode] = final == 'h';
      if (mode == 25) cursorVisible = final == 'h';
    }
  } else if (isPrivate) {
    Problem("private CSI", at, length);
  } else if (final == 'H') {
    cursorRow = std::clamp(parameter(0, 1), 1, rows_);
    cursorColumn = std::clamp(parameter(1, 1), 1, columns_);
  } else if (final == 'C') {
    cursorColumn = std::min(cursorColumn + parameter(0, 1), columns_);
  } else if (final == 'm') {
    Sgr(parameters.empty() ? std::vector<int>{0} : parameters);
  } else if (final == 'J' && parameter(0, 0) == 2) {
    // Clearing fills the cells with the current pen, background included, and leaves the cursor
    // where it is.
    for (EmulatedCell& cell : cells_) cell = {U' ', pen_};
  } else {
    Problem("unexpected CSI", at, length);
  }
  return length;
}

inline void ScreenEmulator::Sgr(const std::vector<int>& parameters) {
  // Parameters act from left to right, so in "0;97;44" the reset comes first and the colours
  // survive it. Extended colours, which begin with 38 or 48, are recorded as problems.
  for (int p : parameters) {
    if (p == 0) {
      pen_ = CellStyle();
    } else if (p == 1) {
      pen_.bold = true;
    } else if (p == 2) {
      pen_.dim = true;
    } else if (p == 4 || p == 24) {
      pen_.underline = p == 4;
    } else if (p == 5 || p == 25) {
      pen_.blink = p == 5;
    } else if (p == 7 || p == 27) {
      pen_.reverse = p == 7;
    } else if (p == 22) {
      pen_.bold = pen_.dim = false;
    } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97) || p == 39) {
      pen_.foreground = p;
    } else if ((p >= 40 && p <= 47) || p == 49) {
      pen_.background = p;
    } else {
      problems.push_back("unexpected SGR " + std::to_string(p));
    }
  }
}

inline void ScreenEmulator::Print(char32_t glyph) {
  cells_[static_cast<std::size_t>((cursorRow - 1) * columns_ + (cursorColumn - 1))] = {glyph, pen_};
  // Autowrap is off: the last column keeps the cursor.
  if (cursorColumn < columns_) ++cursorColumn;
}

// The bytes are shown in hex so that a stray control sequence cannot act on the terminal that
// displays the test's failure message.
inline void ScreenEmulator::Problem(std::string what, std::size_t at, std::size_t length) {
  std::string shown;
  for (std::size_t i = at; i < std::min(at + length, pending_.size()); ++i) {
    char hex[5];
    std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(pending_[i]));
    shown += hex;
  }
  problems.push_back(what + ":" + shown);
}

}  // namespace bastidy
