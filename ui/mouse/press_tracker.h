// Following a left-button press over an area of the screen: it acts once the
// button is let go there, and dragging off the area while the button is still
// held cancels it. What is drawn while pressed, and what the pointer does
// around it, stays with each screen.
#pragma once

namespace bastidy {

// Columns first to last of one screen row.
struct ScreenArea {
  int row;
  int first;
  int last;

  bool Contains(int pointerRow, int pointerColumn) const {
    return pointerRow == row && pointerColumn >= first && pointerColumn <= last;
  }
};

// Whether the pointer was on area at the last MouseStatus.
bool PointerOn(const ScreenArea& area);

// Reads the mouse while the pointer stays on area; the release is looked at
// right after each reading, before the position. True once the left button
// is let go on area; false once the pointer has left it with the button
// still held (and at once when the pointer is not on area to begin with).
bool FollowPress(const ScreenArea& area);

// What a scroll arrow under the held left button does on this pass: the
// press steps once at once; held on, the arrow steps again only after the
// repeat delay (about 0.3 s, as keyboards repeat), and from then on every
// pass, at the rate of the screen's own pause before each step.
enum class ArrowStep { kWait, kFirst, kRepeat };
// Call after MouseStatus found the left button down on the arrow.
ArrowStep HeldArrowStep();

}  // namespace bastidy
