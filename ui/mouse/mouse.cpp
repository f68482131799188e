#include "ui/mouse/mouse.h"

#include "platform/console_backend.h"

namespace bastidy {

int MousePresent = 0;
int MouseColumn = 0;
int MouseRow = 0;
int MouseLeftDown = 0;
int MouseRightDown = 0;

namespace {

// The driver's own state: whether reset found a mouse, the pointer level, and
// the last report (to rest while nothing changes).
struct DriverState {
  bool installed = false;
  int level = -1;
  MouseReport last;
  bool haveLast = false;
};

DriverState driver;

}  // namespace

void MouseReset(int& status, int& buttons) {
  driver = DriverState{};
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
  MouseReport report = Backend().ReadMouse();
  // Input loops poll the mouse without pause; when nothing moved, let the
  // machine rest a moment (any input ends the wait at once).
  if (driver.haveLast && report == driver.last) Backend().WaitForInput(25);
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
  driver = DriverState{};
}

}  // namespace bastidy
