// Turns video page 0 and the cursor into the bytes that bring the terminal up
// to date. It remembers what the terminal shows (the front copy of the page,
// the current rendition, the cursor), sends only the cells that changed and
// changes colours only where the next cell needs it.
//
// The 80 x 25 screen sits at the top left of the terminal; a larger terminal
// is blank beyond it, a smaller one shows a notice instead of the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal/cell_style.h"
#include "platform/terminal/terminal_profile.h"
#include "platform/video_memory.h"

namespace bastidy {

class Presenter {
 public:
  explicit Presenter(const TerminalProfile& profile);

  // The terminal's size in cells; a change repaints everything on the next
  // Render.
  void SetTerminalSize(int rows, int columns);
  bool TooSmall() const { return rows_ < kScreenRows || columns_ < kScreenColumns; }

  // Forget what the terminal shows (after a resume, or when it may have been
  // written by someone else): the next Render repaints everything.
  void Invalidate();

  // Appends to out the bytes that make the terminal show page 0 and the
  // cursor of display; nothing when it already does.
  void Render(const Display& display, std::string& out);

 private:
  void RenderNotice(std::string& out);
  void MoveTo(int row, int column, std::string& out);
  void SetPen(const CellStyle& style, std::string& out);
  void SetCursorShown(bool shown, std::string& out);
  void AppendGlyph(std::uint8_t code, std::string& out) const;

  TerminalProfile profile_;
  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;

  std::array<std::uint8_t, kCellBytes> shown_{};
  bool shownValid_ = false;
  bool noticeShown_ = false;
  CellStyle pen_;
  bool penKnown_ = false;
  int cursorRow_ = 0;     // where the terminal's cursor is; 0 when unknown
  int cursorColumn_ = 0;  //
  int cursorShown_ = -1;  // 1 shown, 0 hidden, -1 unknown
};

}  // namespace bastidy
