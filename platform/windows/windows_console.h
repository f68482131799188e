// The console backend on the Win32 console: page 0 shown in an 80 x 25
// screen buffer of its own, keys and mouse from the console's input records,
// the BIOS clock from the monotonic clock.
#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "platform/console_backend.h"
#include "platform/windows/console_input.h"

namespace bastidy {

class WindowsConsole final : public ConsoleBackend {
 public:
  // Takes the console over: its own screen buffer made active, the input
  // mode switched to raw keys and mouse events (quick-edit selection off),
  // the control handler for Ctrl-Break and the console's closing.
  WindowsConsole(HANDLE input, HANDLE output);
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  // Gives the console back as it was: the user's screen buffer active again,
  // the old input mode. Later calls do nothing.
  void Close();

  int VideoMode() override { return 3; }
  bool MouseAvailable() override { return true; }
  // The console draws the system's own pointer over the window.
  void SetPointerVisible(bool) override {}
  std::string TakeKey() override;
  MouseReport ReadMouse() override;
  std::uint32_t Ticks() override;
  void WaitForInput(int milliseconds) override;
  void Pause(int milliseconds) override;
  void Flush() override;
  bool InterruptRequested() override;
  int InterruptSignal() override;

 private:
  using Clock = std::chrono::steady_clock;

  void FitScreenBuffer();
  // Takes every waiting input record; never waits.
  void ReadInput();
  void Deliver(const INPUT_RECORD& record);
  bool InputWaiting() const;

  HANDLE input_;
  HANDLE userScreen_;
  HANDLE screen_ = INVALID_HANDLE_VALUE;
  DWORD userInputMode_ = 0;
  CONSOLE_CURSOR_INFO userCursor_{};
  bool closed_ = false;
  bool ctrlC_ = false;
  std::deque<std::string> keys_;
  std::deque<MouseReport> mouseReports_;
  MouseReport mouse_;
  int wheel_ = 0;         // notches not yet read
  int wheelPartial_ = 0;  // a turn short of a notch
  ConsoleCells shown_{};
  bool shownValid_ = false;
  int cursorRow_ = 0, cursorColumn_ = 0;
  int cursorVisible_ = -1;
};

// The console of this process, taken over; null, and the reason in whyNot,
// when the program has no console (its input or output is not one).
std::unique_ptr<WindowsConsole> OpenWindowsConsole(std::string* whyNot = nullptr);

}  // namespace bastidy
