// Pieces shared by the small modal dialogs: the divider under a dialog's
// text, push buttons drawn in the dialog colours or pressed, following a
// left-button press on a button, and the pointer calls that are made only
// when a mouse is there.
#pragma once

#include <string_view>

#include "ui/mouse/press_tracker.h"
#include "ui/screen/screen_helpers.h"

namespace bastidy {

// A push button on one row: its text starts at column, and the columns first
// to last of that row count as the button for the mouse.
struct DialogButton {
  int row;
  int column;
  std::string_view text;
  int first;
  int last;

  ScreenArea Area() const { return {row, first, last}; }
};

// twice / 2 rounded to the nearest whole number, a half going to the even
// neighbour (9 gives 4, 19 gives 10, -3 gives -2).
int HalveToEven(int twice);

// Throws away every key that is already waiting.
void DiscardWaitingKeys();

// Sets DialogFg on DialogBg and draws a divider across a frame: the left tee
// at column left, width line glyphs, the right tee at left + width + 1.
void DrawDivider(int row, int left, int width);

// Draws the button's text in DialogFg on DialogBg, or swapped when pressed.
// The text cursor stays where it was, so it keeps marking the focus.
void DrawButton(const DialogButton& button, bool pressed);

// Called when the left button has gone down on the button (with a mouse
// only). Shows the button pressed while the pointer stays on it. Returns true
// when the left button is let go there; the pointer has then been hidden,
// once, as the dialog's ending would have done. Returns false when the
// pointer has left the button with the left button still held; the button
// is then drawn in its normal colours again and the pointer stays shown.
bool FollowButtonPress(const DialogButton& button);

}  // namespace bastidy
