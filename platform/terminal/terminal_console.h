// The console backend on a real terminal: page 0 shown on the alternate
// screen, keys and mouse decoded from xterm-style input, the BIOS clock from
// the monotonic clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/console_backend.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/terminal_profile.h"
#include "platform/terminal/tty.h"

namespace bastidy {

// Counters for checks on how much the console talks to the terminal.
struct TerminalStats {
  std::uint64_t bytesWritten = 0;
  std::uint64_t writes = 0;
  std::uint64_t reads = 0;
};

class TerminalConsole final : public ConsoleBackend {
 public:
  // Takes the terminal over: raw mode, the alternate screen, mouse reports
  // when profile.mouse. With handleSignals the console also installs the
  // signal handlers and exit hooks that restore the terminal on every way out.
  TerminalConsole(std::unique_ptr<Tty> tty, const TerminalProfile& profile, bool handleSignals);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Gives the terminal back as it was: mouse reports off, cursor shown,
  // colours reset, the normal screen, the old termios. Text written after
  // it lands on the normal screen. Later calls of any kind do nothing.
  void Close();

  int VideoMode() override;
  bool MouseAvailable() override;
  void SetPointerVisible(bool visible) override;
  std::string TakeKey() override;
  MouseReport ReadMouse() override;
  MouseReport SettleMouse() override;
  std::uint32_t Ticks() override;
  void WaitForInput(int milliseconds) override;
  void Pause(int milliseconds) override;
  void Flush() override;
  bool InterruptRequested() override;
  int InterruptSignal() override;

  const TerminalStats& Stats() const { return stats_; }

 private:
  using Clock = std::chrono::steady_clock;

  void SetUp();
  void UpdateSize();
  // Reads the terminal (unless told it has nothing) and the wake pipe, and
  // settles a lone Esc whose time is up.
  void ReadInput(bool readTerminal = true);
  void ReadInputIfDue();
  void HandleWake();
  void Deliver(const InputEvent& event);
  bool InputWaiting() const;
  // Waits up to milliseconds for the terminal or the wake pipe; true when
  // the terminal has something to read.
  bool PollFor(int milliseconds);
  // Shows the size notice and waits until the terminal is big enough (or
  // the program is asked to stop).
  void WaitWhileTooSmall();
  void Send(const std::string& bytes);

  std::unique_ptr<Tty> tty_;
  TerminalProfile profile_;
  bool handleSignals_;
  Presenter presenter_;
  InputDecoder decoder_;
  std::deque<std::string> keys_;
  std::deque<MouseReport> mouseReports_;  // not yet read, one per button change
  MouseReport mouse_;
  int wheel_ = 0;  // notches not yet read
  bool ctrlC_ = false;
  bool gone_ = false;  // the terminal hung up
  bool closed_ = false;
  Clock::time_point lastRead_{};
  Clock::time_point lastFlush_{};
  std::string input_;
  std::string output_;
  std::vector<InputEvent> events_;
  TerminalStats stats_;
};

// The console on the controlling terminal, with signal handlers and exit
// hooks in place; null, and the reason in whyNot, when there is no terminal.
std::unique_ptr<TerminalConsole> OpenTerminalConsole(std::string* whyNot = nullptr);

}  // namespace bastidy
