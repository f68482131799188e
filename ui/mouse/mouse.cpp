#include "ui/mouse/mouse.h"

#include "platform/console_backend.h"

namespace bastidy {

int MousePresent = 0;
int MouseColumn = 0;
int MouseRow = 0;
int MouseLeftDown = 0;
int MouseRightDown = 0;
int MouseWheel = 0;

namespace {

// About 0.4 s: two clicks closer than this make a double-click.
constexpr std::uint32_t kDoubleClickTicks = 7;

// The driver's own state: whether reset found a mouse, the pointer level, and
// the last report (to rest while nothing changes).
struct DriverState {
  bool installed = false;
  int level = -1;
  MouseReport last;
  bool haveLast = false;
};

// What keeps presses made before a screen was drawn away from it, and when
// the press that is held began.
struct PressState {
  bool untilAllUp = false;  // report the buttons up until all are seen up
  bool guardArmed = false;  // the second click of a double-click is ignored
  std::uint32_t guardFrom = 0;
  bool released = false;  // a left release has been seen, at releaseTick
  std::uint32_t releaseTick = 0;
  bool began = false;  // the last MouseStatus saw the left button go down
  std::uint32_t pressTick = 0;
};

DriverState driver;
PressState press;

// Applies the rules of IgnoreEarlierPresses to the flags MouseStatus has
// just set, and notes when the left button went down or up.
void FilterPress(const MouseReport& report, bool wasDown) {
  std::uint32_t now = Backend().Ticks();
  if (press.untilAllUp) {
    if ((report.buttons & 7) == 0) {
      press.untilAllUp = false;
    } else {
      MouseLeftDown = 0;
      MouseRightDown = 0;
    }
  }
  bool down = MouseLeftDown == 1;
  if (down && !wasDown && press.guardArmed && now - press.guardFrom < kDoubleClickTicks) {
    press.untilAllUp = true;
    MouseLeftDown = 0;
    MouseRightDown = 0;
    down = false;
  }
  if (wasDown && !down) {
    press.released = true;
    press.releaseTick = now;
  }
  press.began = down && !wasDown;
  if (press.began) press.pressTick = now;
}

}  // namespace

void MouseReset(int& status, int& buttons) {
  driver = DriverState{};
  press = PressState{};
  driver.installed = Backend().MouseAvailable();
  status = driver.installed ? -1 : 0;
  buttons = driver.installed ? 3 : 0;
  if (driver.installed) Backend().SetPointerVisible(false);
}

void MouseShow() {
  if (!driver.installed || driver.level >= 0) return;
  if (++driver.level == 0) Backend().SetPointerVisible(true);
}

void MouseHide() {
  if (!driver.installed) return;
  if (driver.level-- == 0) Backend().SetPointerVisible(false);
}

void MouseStatus() {
  if (Backend().InterruptRequested()) throw ProgramInterrupted{Backend().InterruptSignal()};
  const bool wasDown = MouseLeftDown == 1;
  MouseReport report = Backend().ReadMouse();
  MouseWheel = report.wheel;
  report.wheel = 0;
  // Input loops poll the mouse without pause; when nothing moved, let the
  // machine rest a moment (any input ends the wait at once).
  if (driver.haveLast && report == driver.last && MouseWheel == 0) Backend().WaitForInput(25);
  driver.last = report;
  driver.haveLast = true;
  MouseColumn = report.x / 8 + 1;
  MouseRow = report.y / 8 + 1;
  switch (report.buttons) {
    case 0:
    case 1:
    case 2:
    case 3:
      MouseLeftDown = report.buttons & 1;
      MouseRightDown = (report.buttons >> 1) & 1;
      break;
    default:
      break;  // the middle button held: both flags keep their values
  }
  FilterPress(report, wasDown);
}

void IgnoreEarlierPresses() {
  if (MousePresent != 1) return;
  MouseReport now = Backend().SettleMouse();
  now.wheel = 0;
  MouseWheel = 0;
  driver.last = now;
  driver.haveLast = true;
  MouseColumn = now.x / 8 + 1;
  MouseRow = now.y / 8 + 1;
  // Held or not, the buttons count as up for the screen until they go down
  // on it.
  press.untilAllUp = now.buttons != 0;
  MouseLeftDown = 0;
  MouseRightDown = 0;
  press.guardArmed = press.released;
  press.guardFrom = press.releaseTick;
  press.began = false;
}

bool LeftPressBegan() {
  return press.began;
}

std::uint32_t LeftHeldTicks() {
  return MouseLeftDown == 1 ? Backend().Ticks() - press.pressTick : 0;
}

void HidePointer() {
  if (MousePresent == 1) MouseHide();
}

void ShowPointer() {
  if (MousePresent == 1) MouseShow();
}

int PointerLevel() {
  return driver.level;
}

void ResetMouseState() {
  MousePresent = 0;
  MouseColumn = 0;
  MouseRow = 0;
  MouseLeftDown = 0;
  MouseRightDown = 0;
  MouseWheel = 0;
  driver = DriverState{};
  press = PressState{};
}

}  // namespace bastidy
