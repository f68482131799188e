/*
 * Compares video memory with a front copy of what was last sent and appends escape sequences for
 * the differences to the caller's string; nothing is written to the terminal here. Render walks
 * the cells in row order, and each changed cell goes through cursor hiding, MoveTo, SetPen and
 * AppendGlyph, which rely on the remembered cursor and pen to keep the output short. That memory
 * holds only if the appended bytes reach the terminal complete and in order. Otherwise Invalidate
 * must come before the next Render.
 */
#include "platform/terminal/presenter.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/cp437.h"

namespace bastidy {

Presenter::Presenter(const TerminalProfile& profile) : profile_(profile) {}

void Presenter::SetTerminalSize(int rows, int columns) {
  // An unchanged size must return here: invalidating on every call would repaint the whole screen
  // each time.
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  Invalidate();
}

void Presenter::Invalidate() {
  shownValid_ = false;
  noticeShown_ = false;
  penKnown_ = false;
  cursorRow_ = 0;
  cursorColumn_ = 0;
  cursorShown_ = -1;
}

void Presenter::Render(const Display& display, std::string& out) {
  if (TooSmall()) {
    // The notice stays up until a size change or Invalidate clears noticeShown_, so its figures
    // follow each resize.
    if (!noticeShown_) RenderNotice(out);
    return;
  }
  bool full = !shownValid_;
  if (full) {
    // Erase in the default colours, so that whatever lies beyond 80 x 25 on
    // a larger terminal stays plain blank.
    out += "\x1b[0m\x1b[2J";
    pen_ = CellStyle();
    penKnown_ = true;
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      int offset = CellOffset(row, column);
      std::uint8_t code = display.memory[offset];
      std::uint8_t attribute = display.memory[offset + 1];
      // On a full repaint shown_ is stale, so a match in it proves nothing and every cell is sent.
      if (!full && shown_[offset] == code && shown_[offset + 1] == attribute) continue;
      // Hide the cursor while cells change, so it does not flicker across.
      SetCursorShown(false, out);
      MoveTo(row, column, out);
      CellStyle style = StyleFor(attribute, profile_.colours);
      SetPen(style, out);
      AppendGlyph(style.blank ? ' ' : code, out);
      // After the last column the cursor sits in the terminal's pending-wrap
      // state, which terminals resolve differently: place it afresh.
      cursorColumn_ = column + 1;
      if (column == kScreenColumns) cursorRow_ = 0;
      shown_[offset] = code;
      shown_[offset + 1] = attribute;
    }
  }
  shownValid_ = true;
  noticeShown_ = false;

  if (display.cursorVisible) {
    MoveTo(std::clamp(display.cursorRow, 1, kScreenRows),
           std::clamp(display.cursorColumn, 1, kScreenColumns), out);
  }
  SetCursorShown(display.cursorVisible, out);
}

void Presenter::RenderNotice(std::string& out) {
  std::ostringstream text;
  const char* times = profile_.utf8 ? "\u00D7" : "x";
  text << "Please make the terminal at least 80 " << times << " 25 characters. It is now "
       << columns_ << " " << times << " " << rows_ << ".";
  // Word-wrapped to the width; a word longer than a line is cut.
  std::vector<std::string> lines(1);
  std::istringstream words(text.str());
  int width = std::max(columns_, 1);
  int used = 0;
  for (std::string word; words >> word;) {
    // Cells, not bytes: UTF-8 continuation bytes take no cell.
    int length = static_cast<int>(
        std::count_if(word.begin(), word.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    // The 1 is the joining space. At width 20, "Please make the" uses 15 cells and "terminal"
    // would need 15 + 1 + 8 = 24, so it starts a new line.
    if (used > 0 && used + 1 + length > width) {
      lines.emplace_back();
      used = 0;
    }
    if (used > 0) {
      lines.back() += ' ';
      ++used;
    }
    // substr counts bytes, which is fine here: the one multi-byte word is a single cell wide and
    // width is at least 1, so it is never cut.
    lines.back() += length > width ? word.substr(0, width) : word;
    used += std::min(length, width);
  }
  out += "\x1b[0m\x1b[?25l\x1b[2J";
  for (int row = 1; row <= std::min<int>(rows_, static_cast<int>(lines.size())); ++row) {
    out += "\x1b[" + std::to_string(row) + "H" + lines[row - 1];
  }
  pen_ = CellStyle();
  penKnown_ = true;
  cursorRow_ = 0;
  cursorShown_ = 0;
  // The notice has overwritten the screen, so the next normal Render must repaint in full.
  shownValid_ = false;
  noticeShown_ = true;
}

void Presenter::MoveTo(int row, int column, std::string& out) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  // After a write at column 5 the cursor is at 6: a change at 6 needs no move, one at 8 sends a
  // move of 2. Row 0 matches no real row and forces an absolute move.
  if (row == cursorRow_ && column > cursorColumn_ && cursorColumn_ > 0) {
    int distance = column - cursorColumn_;
    out += distance == 1 ? "\x1b[C" : "\x1b[" + std::to_string(distance) + "C";
  } else if (column == 1) {
    out += row == 1 ? "\x1b[H" : "\x1b[" + std::to_string(row) + "H";
  } else {
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  }
  cursorRow_ = row;
  cursorColumn_ = column;
}

void Presenter::SetPen(const CellStyle& style, std::string& out) {
  out += penKnown_ ? SgrChange(pen_, style) : SgrFull(style);
  pen_ = style;
  penKnown_ = true;
}

void Presenter::SetCursorShown(bool shown, std::string& out) {
  // The unknown state, -1, equals neither value, so the first call after Invalidate always sends.
  if (cursorShown_ == (shown ? 1 : 0)) return;
  out += shown ? "\x1b[?25h" : "\x1b[?25l";
  cursorShown_ = shown ? 1 : 0;
}

void Presenter::AppendGlyph(std::uint8_t code, std::string& out) const {
  if (profile_.utf8) {
    AppendUtf8(Cp437ToUnicode(code), out);
  } else {
    out += Cp437ToAscii(code);
  }
}

}  // namespace bastidy
