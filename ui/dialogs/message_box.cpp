#include "ui/dialogs/message_box.h"

#include "platform/video_memory.h"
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
// The window is this many columns wider than the message: seven on each
// side, frame included.
constexpr int kFrameBesideText = 14;

// Waits for Enter, Esc or a click on the button; the pointer has been hidden
// when it returns.
void WaitForDismissal(const DialogButton& ok) {
  for (;;) {
    if (MousePresent == 1) {
      MouseStatus();
      if (MouseLeftDown == 1 && PointerOn(ok.Area())) {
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
  const int width = length + kFrameBesideText;
  const int left = (kScreenColumns - width) / 2;

  MoveCursor(kTopRow, left);
  DrawWindow(4, width, 1, 2, "");
  WriteAt(kMessageRow, left + kFrameBesideText / 2, text);
  DrawDivider(kDividerRow, left, width);

  // The button and the column after its ">" answer the mouse.
  const int buttonColumn = left + length / 2 + 5;
  const DialogButton ok{kButtonRow, buttonColumn, "< OK >", buttonColumn, buttonColumn + 6};
  DrawButton(ok, false);
  MoveCursor(kButtonRow, buttonColumn + 4);
  ShowCursor();
  ShowPointer();
  IgnoreEarlierPresses();

  WaitForDismissal(ok);

  RestoreScreen();
  SetColors(ScreenFg, ScreenBg);
}

}  // namespace bastidy
