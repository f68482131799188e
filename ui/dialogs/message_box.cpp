#include "ui/dialogs/message_box.h"

#include "ui/console/console.h"
#include "ui/dialogs/dialog_widgets.h"
#include "ui/mouse/mouse.h"
#include "ui/screen/screen.h"

namespace bastidy {

namespace {

constexpr int kTopRow = 10;
constexpr int kMessageRow = 11;
constexpr int kDividerRow = 12;
constexpr int kButtonRow = 13;

// Waits for Enter, Esc or a click on the button; the pointer has been hidden
// when it returns.
void WaitForDismissal(const DialogButton& ok) {
  for (;;) {
    if (MousePresent == 1) {
      MouseStatus();
      if (MouseLeftDown == 1 && ok.Under(MouseRow, MouseColumn)) {
        if (FollowButtonPress(ok)) return;
        continue;
      }
    }
    std::string key = PollKey();
    if (key.size() == 1 && (key[0] == kKeyEnter || key[0] == kKeyEsc)) {
      HidePointer();
      return;
    }
    if (key.empty()) IdleWait();
  }
}

}  // namespace

void MessageBox(const std::string& message) {
  SaveScreen();
  DiscardWaitingKeys();

  std::string text = message.substr(0, kLongestMessage);
  if (text.size() % 2 == 1) text += ' ';
  const int length = static_cast<int>(text.size());
  const int left = (66 - length) / 2;

  MoveCursor(kTopRow, left);
  DrawWindow(4, length + 14, 1, 2, "");
  WriteAt(kMessageRow, left + 7, text);
  DrawDivider(kDividerRow, left, length + 14);

  // The button and the column after its ">" answer the mouse.
  const int buttonColumn = left + length / 2 + 5;
  const DialogButton ok{kButtonRow, buttonColumn, "< OK >", buttonColumn, buttonColumn + 6};
  DrawButton(ok, false);
  MoveCursor(kButtonRow, buttonColumn + 4);
  ShowCursor();
  ShowPointer();

  WaitForDismissal(ok);

  RestoreScreen();
  SetColors(ScreenFg, ScreenBg);
}

}  // namespace bastidy
