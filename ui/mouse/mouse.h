// The mouse driver as the dialogs see it: a reset that tells whether a mouse
// is there, a pointer whose hides and shows nest, and a status poll that
// leaves the pointer's text cell and buttons in program-wide values.
#pragma once

#include <cstdint>

namespace bastidy {

extern int MousePresent;    // 1 when the reset at start-up found a mouse
extern int MouseColumn;     // 1-80 at the last MouseStatus
extern int MouseRow;        // 1-25 at the last MouseStatus
extern int MouseLeftDown;   // 1 while the left button was held at the last MouseStatus
extern int MouseRightDown;  // likewise the right button
// The wheel's notches since the MouseStatus before the last: negative turned
// away from the user (up), positive toward the user (down); 0 without a turn.
extern int MouseWheel;

// Resets the driver: status -1 (FFFFh) when a mouse can be used, else 0;
// buttons the number of buttons. The pointer ends hidden (level -1).
void MouseReset(int& status, int& buttons);
void MouseShow();
void MouseHide();
void MouseStatus();

// A screen calls this once it is drawn, before it looks at the mouse, so
// that it acts only on presses the user made on it: button changes still
// waiting from before are dropped, and a button held from before is reported
// up until every button has been seen up once. A press that begins within
// the double-click time of the last release seen before the call is taken
// for the second click of a double-click on the screen before, and is
// reported up in the same way. Wheel turns still waiting are dropped too.
void IgnoreEarlierPresses();

// Whether the last MouseStatus saw the left button go down, and for how many
// clock ticks the press it reported held has lasted so far (0 when it
// reported the button up).
bool LeftPressBegan();
std::uint32_t LeftHeldTicks();

// MouseHide / MouseShow only when a mouse is there (MousePresent is 1): the
// form every screen write uses around itself.
void HidePointer();
void ShowPointer();

// Hides the pointer for the lifetime of a drawing step.
class PointerHidden {
 public:
  PointerHidden() { HidePointer(); }
  ~PointerHidden() { ShowPointer(); }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;
};

// The driver's pointer level: the pointer is drawn only while it is 0.
int PointerLevel();

// Everything back to program start (all values 0, level -1).
void ResetMouseState();

}  // namespace bastidy
