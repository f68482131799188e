/*
 * Moves the cursor before each write; the close box is one glyph drawn in the dialog colours,
 * which stay set afterwards.
 */
#include "ui/screen/screen_helpers.h"

#include <string>

#include "ui/console/console.h"
#include "ui/screen/screen.h"

namespace bastidy {

void WriteAt(int row, int column, std::string_view text) {
  MoveCursor(row, column);
  WriteText(text);
}

void DrawCloseBox(bool pressed) {
  SetColors(DialogFg, DialogBg);
  WriteAt(kCloseBoxRow, kCloseBoxColumn,
          std::string(1, pressed ? kCloseBoxPressedGlyph : kCloseBoxGlyph));
}

}  // namespace bastidy
