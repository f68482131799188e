#include "ui/mouse/press_tracker.h"

#include <cstdint>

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

namespace {
// Six clock ticks: between 0.27 and 0.33 s after the press.
constexpr std::uint32_t kRepeatDelayTicks = 6;
}  // namespace

ArrowStep HeldArrowStep() {
  if (LeftPressBegan()) return ArrowStep::kFirst;
  return LeftHeldTicks() >= kRepeatDelayTicks ? ArrowStep::kRepeat : ArrowStep::kWait;
}

}  // namespace bastidy
