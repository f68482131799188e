#include "platform/terminal/terminal_console.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "platform/terminal/terminal_signals.h"
#include "platform/video_memory.h"

namespace bastidy {
namespace {

// The alternate screen keeps the user's shell screen intact underneath;
// autowrap goes off so that writing the last cell of a row (or of the
// screen) can never wrap or scroll.
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J";
// Button presses, releases and drags (1000, 1002), as SGR reports (1006),
// which have no coordinate limit and say which button was released.
constexpr char kMouseOnSequence[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kLeaveSequence[] =
    "\x1b[0m\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[?7h\x1b[?25h\x1b[?1049l";

// The terminal is read at most this often while the program polls in a
// tight loop, and the screen shown at most this often.
constexpr auto kReadInterval = std::chrono::milliseconds(2);
constexpr auto kFlushInterval = std::chrono::milliseconds(40);

constexpr std::size_t kKeyBufferSize = 256;
constexpr std::size_t kMouseBufferSize = 64;
// Notches kept unread at most, either way: a wheel spun while the program
// is busy does not scroll on for long after.
constexpr int kWheelBufferNotches = 32;

std::int64_t Milliseconds(std::chrono::steady_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

}  // namespace

TerminalConsole::TerminalConsole(std::unique_ptr<Tty> tty, const TerminalProfile& profile,
                                 bool handleSignals)
    : tty_(std::move(tty)),
      profile_(profile),
      handleSignals_(handleSignals),
      presenter_(profile),
      decoder_(profile.utf8) {
  if (handleSignals_) InstallTerminalSignals();
  SetUp();
}

TerminalConsole::~TerminalConsole() {
  Close();
}

void TerminalConsole::SetUp() {
  tty_->EnterRawMode();
  if (handleSignals_) ArmTerminalRestore(tty_->fd(), tty_->SavedMode(), kLeaveSequence);
  Send(std::string(kEnterSequence) + (profile_.mouse ? kMouseOnSequence : ""));
  UpdateSize();
  presenter_.Invalidate();
}

void TerminalConsole::UpdateSize() {
  TerminalSize size = tty_->Size();
  // A terminal that does not tell its size is taken to be big enough.
  if (size.rows == 0 || size.columns == 0) size = {kScreenRows, kScreenColumns};
  presenter_.SetTerminalSize(size.rows, size.columns);
}

void TerminalConsole::Close() {
  if (closed_) return;
  closed_ = true;
  if (handleSignals_) DisarmTerminalRestore();
  Send(kLeaveSequence);
  tty_->RestoreMode();
  if (handleSignals_) RemoveTerminalSignals();
}

int TerminalConsole::VideoMode() {
  return profile_.colours == ColourDepth::kMonochrome ? 7 : 3;
}

bool TerminalConsole::MouseAvailable() {
  return profile_.mouse;
}

// The terminal draws its own pointer and offers no portable way to hide it,
// so there is nothing to do when the driver's pointer level crosses 0.
void TerminalConsole::SetPointerVisible(bool) {}

std::string TerminalConsole::TakeKey() {
  if (closed_) return {};
  ReadInputIfDue();
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

MouseReport TerminalConsole::ReadMouse() {
  if (closed_) return mouse_;
  ReadInputIfDue();
  if (!mouseReports_.empty()) {
    mouse_ = mouseReports_.front();
    mouseReports_.pop_front();
  }
  MouseReport report = mouse_;
  report.wheel = std::exchange(wheel_, 0);
  return report;
}

MouseReport TerminalConsole::SettleMouse() {
  if (closed_) return mouse_;
  // What the terminal has sent so far happened before now, too.
  ReadInput();
  if (!mouseReports_.empty()) {
    mouse_ = mouseReports_.back();
    mouseReports_.clear();
  }
  wheel_ = 0;
  return mouse_;
}

std::uint32_t TerminalConsole::Ticks() {
  // 1193180 / 65536 ticks a second: the PC timer's input clock divided by
  // the largest count of its 16-bit counter.
  auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  auto ticks = static_cast<unsigned __int128>(nanoseconds) * 1193180u / (65536ull * 1000000000ull);
  return static_cast<std::uint32_t>(ticks);
}

void TerminalConsole::WaitForInput(int milliseconds) {
  if (closed_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  // A terminal too small for the screen shows its notice until it grows;
  // the program has nothing to do until input arrives anyway.
  if (presenter_.TooSmall()) WaitWhileTooSmall();
  Flush();
  if (InputWaiting()) return;
  // No read first: poll() returns at once when input is already waiting.
  auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    auto now = Clock::now();
    auto left =
        std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(end - now).count());
    // Wake in time to hand over a lone Esc.
    if (auto deadline = decoder_.Deadline()) {
      left = std::clamp<std::int64_t>(*deadline - Milliseconds(now), 0, left);
    }
    ReadInput(PollFor(static_cast<int>(left)));
  } while (!InputWaiting() && Clock::now() < end);
}

void TerminalConsole::Pause(int milliseconds) {
  if (!closed_) Flush();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void TerminalConsole::Flush() {
  if (closed_ || gone_) return;
  output_.clear();
  presenter_.Render(TheDisplay, output_);
  Send(output_);
  lastFlush_ = Clock::now();
}

bool TerminalConsole::InterruptRequested() {
  if (!closed_) ReadInputIfDue();
  return ctrlC_ || ReceivedInterruptSignal() != 0 || gone_;
}

int TerminalConsole::InterruptSignal() {
  if (int signalNumber = ReceivedInterruptSignal()) return signalNumber;
  if (gone_ && !ctrlC_) return SIGHUP;
  return SIGINT;
}

void TerminalConsole::ReadInput(bool readTerminal) {
  // Without readTerminal, poll() has just found nothing: as good as a read.
  auto now = Clock::now();
  lastRead_ = now;
  // A continue after a stop is handled first, so the terminal is in raw
  // mode again before it is read.
  if (handleSignals_) HandleWake();
  if (readTerminal && !gone_) {
    ++stats_.reads;
    if (!tty_->ReadAvailable(input_)) gone_ = true;
  }
  events_.clear();
  decoder_.Feed(input_, Milliseconds(now), events_);
  input_.clear();
  for (const InputEvent& event : events_) Deliver(event);
}

void TerminalConsole::ReadInputIfDue() {
  // The writing passes ask for a key once per line: this must stay a clock
  // read and two comparisons almost every time.
  auto now = Clock::now();
  if (now - lastRead_ >= kReadInterval) ReadInput();
  if (now - lastFlush_ >= kFlushInterval) Flush();
}

void TerminalConsole::HandleWake() {
  int fd = SignalWakeFd();
  if (fd < 0 || !TakeWakeFlag()) return;
  char events[64];
  ssize_t got;
  while ((got = read(fd, events, sizeof events)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      if (events[i] == kWakeResize) {
        UpdateSize();
      } else if (events[i] == kWakeContinued) {
        // Back from a stop: the shell had the terminal meanwhile.
        SetUp();
      }
    }
  }
}

void TerminalConsole::Deliver(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::kKey:
      if (keys_.size() < kKeyBufferSize) keys_.push_back(event.key);  // full: the PC beeps
      break;
    case InputEvent::Kind::kMouse: {
      // The wheel's notches add up until read; the report itself moves the
      // pointer.
      wheel_ = std::clamp(wheel_ + event.mouse.wheel, -kWheelBufferNotches, kWheelBufferNotches);
      MouseReport report = event.mouse;
      report.wheel = 0;
      // Keep every change of the buttons, so a click that starts and ends
      // between two polls is still seen held once; motion only moves the
      // latest report.
      if (mouseReports_.empty()) {
        if (!(report == mouse_)) mouseReports_.push_back(report);
      } else if (mouseReports_.back().buttons == report.buttons ||
                 mouseReports_.size() == kMouseBufferSize) {
        mouseReports_.back() = report;
      } else {
        mouseReports_.push_back(report);
      }
      break;
    }
    case InputEvent::Kind::kInterrupt:
      ctrlC_ = true;
      break;
  }
}

bool TerminalConsole::InputWaiting() const {
  return !keys_.empty() || !mouseReports_.empty() || wheel_ != 0 || ctrlC_ ||
         ReceivedInterruptSignal() != 0 || gone_;
}

bool TerminalConsole::PollFor(int milliseconds) {
  pollfd fds[2];
  nfds_t count = 0;
  if (!gone_) fds[count++] = {tty_->fd(), POLLIN, 0};
  if (handleSignals_ && SignalWakeFd() >= 0) fds[count++] = {SignalWakeFd(), POLLIN, 0};
  if (count == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return false;
  }
  if (poll(fds, count, milliseconds) <= 0 || gone_) return false;
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) gone_ = true;
  return (fds[0].revents & POLLIN) != 0;
}

void TerminalConsole::WaitWhileTooSmall() {
  while (presenter_.TooSmall() && !gone_) {
    Flush();  // the notice, once
    if (ctrlC_ || ReceivedInterruptSignal() != 0) return;
    ReadInput(PollFor(250));
    UpdateSize();  // also without a SIGWINCH, which may not reach us
  }
}

void TerminalConsole::Send(const std::string& bytes) {
  if (bytes.empty() || gone_) return;
  ++stats_.writes;
  stats_.bytesWritten += bytes.size();
  if (!tty_->Write(bytes)) gone_ = true;
}

std::unique_ptr<TerminalConsole> OpenTerminalConsole(std::string* whyNot) {
  auto tty = Tty::OpenControlling(whyNot);
  if (!tty || !tty->SaveMode(whyNot)) return nullptr;
  return std::make_unique<TerminalConsole>(std::move(tty), ProfileFor(CurrentEnvironment()), true);
}

}  // namespace bastidy
