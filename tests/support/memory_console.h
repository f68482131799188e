// A console backend that lives in memory and plays a script, so that every
// screen can be driven and checked without a terminal.
//
// The script is a queue of steps. PollKey takes Key steps; MouseStatus takes
// Mouse and Wheel steps; an Idle step makes one key poll (or one wait) find nothing; a
// Snapshot step records the display as it is when the program next looks at
// its input; a Settle step holds back the steps after it until the program
// waits for input with nothing to do (a dialog idling), as a user who types
// only once the screen is up; an Interrupt step stands for Ctrl-C. A program that keeps
// polling after the script has run out fails the test instead of hanging.
// Every Flush records the display as it was shown then (Presented).
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console_backend.h"
#include "platform/video_memory.h"

namespace bastidy {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the console script ran out while the program polled") {}
};

struct ScreenSnapshot {
  Display display;
  bool pointerVisible = false;
  char Char(int row, int column) const;
  int Attribute(int row, int column) const;
  // The characters of one row, columns first..last inclusive.
  std::string Text(int row, int first = 1, int last = kScreenColumns) const;
  // Whether text stands anywhere on one row of the screen.
  bool Shows(const std::string& text) const;
};

class MemoryConsole final : public ConsoleBackend {
 public:
  MemoryConsole();

  // Script steps, played in order.
  MemoryConsole& Key(const std::string& key);    // one key: a character or NUL + scan code
  MemoryConsole& Keys(const std::string& text);  // each character as one key
  MemoryConsole& Extended(unsigned char scanCode);
  MemoryConsole& Mouse(int row, int column, int buttons);  // pointer on a text cell
  MemoryConsole& MouseRaw(int x, int y, int buttons);      // driver units
  // The wheel turned notches (negative away from the user) with the pointer
  // on a text cell and the buttons as given; the next read sees no turn.
  MemoryConsole& Wheel(int row, int column, int notches, int buttons = 0);
  MemoryConsole& Idle(int polls = 1);
  MemoryConsole& Snapshot();
  MemoryConsole& Settle();
  MemoryConsole& Interrupt();

  void SetVideoMode(int mode) { videoMode_ = mode; }
  void SetMouseAvailable(bool available) { mouseAvailable_ = available; }

  const std::vector<ScreenSnapshot>& Snapshots() const { return snapshots_; }
  const std::vector<ScreenSnapshot>& Presented() const { return presented_; }
  bool ScriptDone() const { return steps_.empty(); }
  bool PointerVisible() const { return pointerVisible_; }
  int PointerVisibilityChanges() const { return pointerChanges_; }
  int MouseReads() const { return mouseReads_; }
  long long ClockMilliseconds() const { return clockMs_; }

  int VideoMode() override { return videoMode_; }
  bool MouseAvailable() override { return mouseAvailable_; }
  void SetPointerVisible(bool visible) override;
  std::string TakeKey() override;
  MouseReport ReadMouse() override;
  // The script's mouse steps are what happens later: nothing is dropped.
  MouseReport SettleMouse() override { return mouse_; }
  std::uint32_t Ticks() override;
  void WaitForInput(int milliseconds) override;
  void Pause(int milliseconds) override;
  void Flush() override { presented_.push_back({TheDisplay, pointerVisible_}); }
  bool InterruptRequested() override;

 private:
  struct Step {
    enum Kind { kKey, kMouse, kIdle, kSnapshot, kSettle, kInterrupt } kind;
    std::string key;
    MouseReport mouse;
  };

  void TakeSnapshots();
  void Consumed() { idlePolls_ = 0; }
  void NothingHappened();

  std::deque<Step> steps_;
  std::vector<ScreenSnapshot> snapshots_;
  std::vector<ScreenSnapshot> presented_;
  MouseReport mouse_;
  int videoMode_ = 3;
  bool mouseAvailable_ = true;
  bool pointerVisible_ = false;
  int pointerChanges_ = 0;
  int mouseReads_ = 0;
  bool interrupted_ = false;
  long long clockMs_ = 0;
  long idlePolls_ = 0;
};

// Installs a fresh MemoryConsole as the backend and puts every program-wide
// value back to program start (ResetProgramState); undoes it when destroyed.
class ScopedMemoryConsole {
 public:
  ScopedMemoryConsole();
  ~ScopedMemoryConsole();
  ScopedMemoryConsole(const ScopedMemoryConsole&) = delete;
  ScopedMemoryConsole& operator=(const ScopedMemoryConsole&) = delete;
  MemoryConsole& operator*() { return console_; }
  MemoryConsole* operator->() { return &console_; }

 private:
  MemoryConsole console_;
};

}  // namespace bastidy
