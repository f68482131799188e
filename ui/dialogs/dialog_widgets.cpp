/*
 * Draws the divider and buttons of the dialogs and follows a press on a button. Drawing a button
 * leaves the cursor in place but sets the colours to DialogFg on DialogBg.
 */
#include "ui/dialogs/dialog_widgets.h"

#include <string>

#include "ui/console/console.h"
#include "ui/mouse/mouse.h"
#include "ui/screen/screen.h"

namespace bastidy {

namespace {
constexpr char kDividerStart = '\xC3';  // left tee
constexpr char kDividerLine = '\xC4';   // horizontal line
constexpr char kDividerEnd = '\xB4';    // right tee
}  // namespace

int HalveToEven(int twice) {
  // Division truncates toward zero: 19 gives half 9 and rest 1, and as 9 is odd the result is 10;
  // -3 gives -1 and -1, so -2.
  int half = twice / 2;
  int rest = twice % 2;  // 0, 1 or -1: the value lies between half and half + rest
  if (rest == 0 || half % 2 == 0) return half;
  return half + rest;
}

void DiscardWaitingKeys() {
  while (!PollKey().empty()) {
  }
}

void DrawDivider(int row, int left, int width) {
  SetColors(DialogFg, DialogBg);
  std::string divider(1, kDividerStart);
  divider.append(static_cast<std::size_t>(width), kDividerLine);
  divider += kDividerEnd;
  WriteAt(row, left, divider);
}

void DrawButton(const DialogButton& button, bool pressed) {
  int row = CursorRow();
  int column = CursorColumn();
  if (pressed) {
    SetColors(DialogBg, DialogFg);
  } else {
    SetColors(DialogFg, DialogBg);
  }
  WriteAt(button.row, button.column, button.text);
  SetColors(DialogFg, DialogBg);
  MoveCursor(row, column);
}

bool FollowButtonPress(const DialogButton& button) {
  // The pointer is off while the cells under it are redrawn.
  HidePointer();
  DrawButton(button, true);
  ShowPointer();
  if (FollowPress(button.Area())) {
    HidePointer();
    return true;
  }
  DrawButton(button, false);
  return false;
}

}  // namespace bastidy
