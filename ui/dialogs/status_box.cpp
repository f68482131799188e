/*
 * Measures the lines, draws a framed panel at the cursor, and flushes it to the display before
 * returning.
 */
#include "ui/dialogs/status_box.h"

#include <algorithm>

#include "ui/console/console.h"
#include "ui/dialogs/dialog_widgets.h"
#include "ui/mouse/mouse.h"
#include "ui/screen/screen.h"

namespace bastidy {

void StatusBox(const std::string& title, const std::vector<std::string>& lines) {
  HidePointer();
  const int count = static_cast<int>(lines.size());
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  const int width = static_cast<int>(longest) + 1;
  // The corner is read before any drawing, since the cursor is put back there at the end.
  const int top = CursorRow();
  const int left = CursorColumn();

  DrawWindow(count + 3, width, 1, 2, "");
  // Width 12 and a title of 5 leave 7 columns, and half of that rounds to 4.
  WriteAt(top + 1, left + 1 + HalveToEven(width - static_cast<int>(title.size())), title);
  DrawDivider(top + 2, left, width);
  for (int i = 0; i < count; ++i) WriteAt(top + 3 + i, left + 1, lines[i]);

  MoveCursor(top, left);
  SetColors(ScreenFg, ScreenBg);
  ShowPointer();
  // A status box announces work that starts at once and reads no input.
  PresentScreen();
}

}  // namespace bastidy
