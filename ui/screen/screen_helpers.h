// Small pieces every screen draws with: text at a cell, and the close box in
// the top border of the full-size windows (the file chooser's and the
// viewer's, both drawn with their corner at row 2, column 2).
#pragma once

#include <string_view>

#include "ui/mouse/press_tracker.h"

namespace bastidy {

// The close box: "■" in the frame, "*" while the left button is held on it.
constexpr char kCloseBoxGlyph = '\xFE';
constexpr char kCloseBoxPressedGlyph = '*';
constexpr int kCloseBoxRow = 2;
constexpr int kCloseBoxColumn = 5;
constexpr ScreenArea kCloseBoxArea{kCloseBoxRow, kCloseBoxColumn, kCloseBoxColumn};

// Writes text at (row, column) in the current colours.
void WriteAt(int row, int column, std::string_view text);

// Draws the close box in DialogFg on DialogBg, as held or as at rest.
void DrawCloseBox(bool pressed);

}  // namespace bastidy
