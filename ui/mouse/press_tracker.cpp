#include "ui/mouse/press_tracker.h"

#include "ui/mouse/mouse.h"

namespace bastidy {

bool PointerOn(const ScreenArea& area) {
  return area.Contains(MouseRow, MouseColumn);
}

bool FollowPress(const ScreenArea& area) {
  while (PointerOn(area)) {
    MouseStatus();
    if (MouseLeftDown == 0) return true;
  }
  return false;
}

}  // namespace bastidy
