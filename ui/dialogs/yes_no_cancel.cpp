#include "ui/dialogs/yes_no_cancel.h"

#include <array>

#include "platform/video_memory.h"
#include "ui/console/console.h"
#include "ui/dialogs/dialog_widgets.h"
#include "ui/mouse/mouse.h"
#include "ui/screen/screen.h"

namespace bastidy {

namespace {

constexpr int kTopRow = 9;
constexpr int kPromptRow = 10;
constexpr int kDividerRow = 11;
constexpr int kButtonRow = 12;

// One choice: its button, the column of its first letter (where the cursor
// marks the focus) and the answer it gives.
struct Choice {
  DialogButton button;
  int letterColumn;
  int answer;
};

// The choices in the order the mouse tests them: Yes, Cancel, No.
using Choices = std::array<Choice, 3>;

const Choice& FocusedChoice(const Choices& choices, int focus) {
  for (const Choice& choice : choices) {
    if (choice.answer == focus) return choice;
  }
  return choices[0];
}

// Yes, then No, then Cancel, then Yes again.
int NextFocus(int focus) {
  return focus == 1 ? 0 : focus == 0 ? -1 : 1;
}

// Waits for a choice and returns its answer; the pointer has been hidden
// when it returns.
int WaitForChoice(const Choices& choices) {
  int focus = 1;
  for (;;) {
    if (MousePresent == 1) {
      MouseStatus();
      bool pressed = false;
      if (MouseLeftDown == 1) {
        for (const Choice& choice : choices) {
          if (!PointerOn(choice.button.Area())) continue;
          if (FollowButtonPress(choice.button)) return choice.answer;
          pressed = true;
          break;
        }
      }
      if (pressed) continue;
    }
    std::string key = PollKey();
    if (key.size() == 1) {
      if (key[0] == kKeyTab) {
        focus = NextFocus(focus);
        MoveCursor(kButtonRow, FocusedChoice(choices, focus).letterColumn);
        continue;
      }
      if (key[0] == kKeyEnter) {
        HidePointer();
        return focus;
      }
      if (key[0] == kKeyEsc) {
        HidePointer();
        return -1;
      }
    }
    if (key.empty()) IdleWait();
  }
}

}  // namespace

void AskYesNoCancel(const std::string& prompt, int& answer) {
  SaveScreen();
  DiscardWaitingKeys();

  // Below the shortest length the buttons would overlap; above the longest
  // the box and its shadow would run off the screen.
  std::string text = prompt.substr(0, kLongestPrompt);
  if (text.size() < kShortestPrompt) text.resize(kShortestPrompt, ' ');
  const int width = static_cast<int>(text.size()) + 1;
  const int left = HalveToEven(kScreenColumns - width);

  MoveCursor(kTopRow, left);
  DrawWindow(4, width, 1, 2, "");
  WriteAt(kPromptRow, left + 1, text);
  DrawDivider(kDividerRow, left, width);

  // Cancel keeps one blank before the right border; No sits halfway between.
  const int cancel = left + width - 10;
  const int no = HalveToEven(left + 1 + cancel + 2);
  const Choices choices = {{
      {{kButtonRow, left + 2, "< Yes >", left + 1, left + 8}, left + 4, 1},
      {{kButtonRow, cancel, "< Cancel >", cancel, cancel + 10}, cancel + 2, -1},
      {{kButtonRow, no, "< No >", no, no + 5}, no + 2, 0},
  }};
  for (const Choice& choice : choices) DrawButton(choice.button, false);
  MoveCursor(kButtonRow, left + 3);
  ShowCursor();
  ShowPointer();
  IgnoreEarlierPresses();

  answer = WaitForChoice(choices);

  RestoreScreen();
  SetColors(ScreenFg, ScreenBg);
}

}  // namespace bastidy
