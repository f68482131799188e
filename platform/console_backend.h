// What the console services need from the machine underneath: a place that
// shows video page 0, a keyboard, a mouse and a clock.
//
// Two backends exist: the real terminal (platform/terminal) and an in-memory
// one driven by a script (tests/support/memory_console) for tests.
// Everything above ui/console sees only the console services, never a
// backend.
#pragma once

#include <cstdint>
#include <string>

namespace bastidy {

// The mouse driver's view of the pointer: 8 units to a text cell, counted from
// 0 at the top left; buttons bit 0 left, bit 1 right, bit 2 middle. Beyond
// the driver's view, the wheel: the notches it turned since the report
// before, negative away from the user (the text above comes into view, as
// with Up), positive toward the user.
struct MouseReport {
  int x = 0;
  int y = 0;
  int buttons = 0;
  int wheel = 0;
  bool operator==(const MouseReport&) const = default;
};

// Thrown out of any wait or poll once the user asked the program to stop
// (Ctrl-C, or a termination signal); the driver catches it and ends cleanly.
struct ProgramInterrupted {
  int signalNumber = 2;
};

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // The BIOS video mode: 7 for a monochrome display, 3 for colour text.
  virtual int VideoMode() = 0;
  // Whether a mouse driver would report a mouse at reset.
  virtual bool MouseAvailable() = 0;
  // The pointer is drawn only while visible (the console does the counting).
  virtual void SetPointerVisible(bool visible) = 0;

  // The oldest waiting key in PC form: "" when none, one character, or NUL
  // followed by a scan code. Never waits.
  virtual std::string TakeKey() = 0;
  // The pointer and buttons as they are now, and the wheel's notches since
  // the last read.
  virtual MouseReport ReadMouse() = 0;
  // Forgets every button change still waiting to be read (a backend that
  // keeps them so that a quick click is seen) and the wheel's notches, and
  // returns the pointer and buttons as they are now. A backend that keeps
  // none just reads the mouse.
  virtual MouseReport SettleMouse() { return ReadMouse(); }
  // The BIOS clock-tick count, 18.20648193359375 ticks a second.
  virtual std::uint32_t Ticks() = 0;

  // The program has nothing to do until input arrives: show page 0 and wait
  // until input is waiting or the time has passed.
  virtual void WaitForInput(int milliseconds) = 0;
  // Sleep without looking at input (used for timed pauses).
  virtual void Pause(int milliseconds) = 0;
  // Show page 0 and the cursor now.
  virtual void Flush() = 0;

  // True once the user asked the program to stop (Ctrl-C or a signal).
  // Long work that reads no input asks this now and then, so it is also
  // where a backend takes in waiting input and shows page 0 when due.
  virtual bool InterruptRequested() = 0;
  // The signal behind that request: SIGINT (2) for Ctrl-C, or the
  // termination signal that arrived.
  virtual int InterruptSignal() { return 2; }
};

// The backend the console services use. Never null: a headless backend that
// has no keys, no mouse and a still clock stands in until one is installed.
ConsoleBackend& Backend();
// Installs a backend (not owned); nullptr puts the headless one back.
void SetBackend(ConsoleBackend* backend);

}  // namespace bastidy
