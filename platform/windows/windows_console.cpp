#include "platform/windows/windows_console.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <thread>
#include <utility>

namespace bastidy {

namespace {

constexpr std::size_t kMouseBufferSize = 16;
// Notches kept unread at most, either way: a wheel spun while the program
// is busy does not scroll on for long after.
constexpr int kWheelBufferNotches = 32;

// Set by the control handler, which runs on a thread of its own: the
// signal number the request stands for (2 for Ctrl-C and Ctrl-Break, 1 when
// the console window is closed, as a hang-up), and an event that wakes an
// idle wait.
std::atomic<int> requestedStop{0};
HANDLE wakeEvent = nullptr;
// The console that the exit hooks give back, while one is open.
WindowsConsole* openConsole = nullptr;

BOOL WINAPI ControlHandler(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      requestedStop = 2;
      if (wakeEvent) SetEvent(wakeEvent);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      requestedStop = 1;
      if (wakeEvent) SetEvent(wakeEvent);
      // The process ends when the handler returns: give the program the
      // time to drop its work file and end by itself.
      Sleep(4000);
      return TRUE;
    default:
      return FALSE;
  }
}

void GiveBackAtExit() {
  if (openConsole) openConsole->Close();
}

std::terminate_handler previousTerminate = nullptr;

void GiveBackAndTerminate() {
  GiveBackAtExit();
  if (previousTerminate) previousTerminate();
  std::abort();
}

}  // namespace

WindowsConsole::WindowsConsole(HANDLE input, HANDLE output) : input_(input), userScreen_(output) {
  GetConsoleMode(input_, &userInputMode_);
  GetConsoleCursorInfo(userScreen_, &userCursor_);
  screen_ =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  FitScreenBuffer();
  SetConsoleActiveScreenBuffer(screen_);
  // Without processed input Ctrl-C arrives as a key; without quick-edit
  // mode (left out, with the extended flags that allow changing it) the
  // mouse belongs to the program instead of the selection.
  SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS);
  requestedStop = 0;
  wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(ControlHandler, TRUE);
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    std::atexit(GiveBackAtExit);
    previousTerminate = std::set_terminate(GiveBackAndTerminate);
  }
  openConsole = this;
}

WindowsConsole::~WindowsConsole() {
  Close();
}

void WindowsConsole::Close() {
  if (closed_) return;
  closed_ = true;
  if (openConsole == this) openConsole = nullptr;
  SetConsoleActiveScreenBuffer(userScreen_);
  SetConsoleCursorInfo(userScreen_, &userCursor_);
  SetConsoleMode(input_, userInputMode_);
  SetConsoleCtrlHandler(ControlHandler, FALSE);
  if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
  screen_ = INVALID_HANDLE_VALUE;
  if (wakeEvent) CloseHandle(wakeEvent);
  wakeEvent = nullptr;
  CloseHandle(input_);
  CloseHandle(userScreen_);
}

// The buffer is exactly one screen: the window first shrinks to fit in it
// (a buffer may not be smaller than its window), then grows to all of it.
void WindowsConsole::FitScreenBuffer() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(screen_, &info)) {
    SMALL_RECT window = info.srWindow;
    SHORT width = static_cast<SHORT>(window.Right - window.Left + 1);
    SHORT height = static_cast<SHORT>(window.Bottom - window.Top + 1);
    if (width > kScreenColumns || height > kScreenRows) {
      SMALL_RECT smaller{0, 0, static_cast<SHORT>(std::min<int>(width, kScreenColumns) - 1),
                         static_cast<SHORT>(std::min<int>(height, kScreenRows) - 1)};
      SetConsoleWindowInfo(screen_, TRUE, &smaller);
    }
  }
  SetConsoleScreenBufferSize(screen_, {kScreenColumns, kScreenRows});
  SMALL_RECT whole{0, 0, kScreenColumns - 1, kScreenRows - 1};
  SetConsoleWindowInfo(screen_, TRUE, &whole);
  shownValid_ = false;
  cursorVisible_ = -1;
}

void WindowsConsole::ReadInput() {
  if (closed_) return;
  INPUT_RECORD records[64];
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) {
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records, 64, &got) || got == 0) return;
    for (DWORD i = 0; i < got; ++i) Deliver(records[i]);
  }
}

void WindowsConsole::Deliver(const INPUT_RECORD& record) {
  switch (record.EventType) {
    case KEY_EVENT:
      if (auto key = KeyFromRecord(record.Event.KeyEvent)) {
        if (key->interrupt) {
          ctrlC_ = true;
        } else {
          for (int i = 0; i < key->repeat; ++i) keys_.push_back(key->key);
        }
      }
      break;
    case MOUSE_EVENT: {
      const MOUSE_EVENT_RECORD& event = record.Event.MouseEvent;
      // The wheel's notches add up until read. A wheel event is no move:
      // some consoles give its position in screen, not buffer, cells.
      if (event.dwEventFlags & (MOUSE_WHEELED | MOUSE_HWHEELED)) {
        wheel_ += WheelNotches(event, wheelPartial_);
        wheel_ = std::clamp(wheel_, -kWheelBufferNotches, kWheelBufferNotches);
        break;
      }
      // Every change of the buttons is kept until read, so that a click
      // shorter than a poll is seen; moves only update the latest report.
      MouseReport report = MouseFromRecord(event);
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
    case WINDOW_BUFFER_SIZE_EVENT:
      // The user resized the window and the console resized the buffer with
      // it: one screen again, drawn anew.
      if (record.Event.WindowBufferSizeEvent.dwSize.X != kScreenColumns ||
          record.Event.WindowBufferSizeEvent.dwSize.Y != kScreenRows) {
        FitScreenBuffer();
      }
      shownValid_ = false;
      break;
    default:
      break;  // focus and menu events mean nothing here
  }
}

bool WindowsConsole::InputWaiting() const {
  return !keys_.empty() || !mouseReports_.empty() || wheel_ != 0 || ctrlC_ || requestedStop != 0;
}

std::string WindowsConsole::TakeKey() {
  ReadInput();
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

MouseReport WindowsConsole::ReadMouse() {
  ReadInput();
  if (!mouseReports_.empty()) {
    mouse_ = mouseReports_.front();
    mouseReports_.pop_front();
  }
  MouseReport report = mouse_;
  report.wheel = std::exchange(wheel_, 0);
  return report;
}

std::uint32_t WindowsConsole::Ticks() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
                .count();
  return static_cast<std::uint32_t>(static_cast<double>(ms) * 18.20648193359375 / 1000.0);
}

void WindowsConsole::WaitForInput(int milliseconds) {
  Flush();
  ReadInput();
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  // The input handle is signalled by records that give nothing here too
  // (key releases, focus changes): wait again until something counts.
  while (!InputWaiting() && !closed_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    HANDLE handles[2] = {input_, wakeEvent};
    WaitForMultipleObjects(wakeEvent ? 2 : 1, handles, FALSE, static_cast<DWORD>(left.count()));
    ReadInput();
  }
}

void WindowsConsole::Pause(int milliseconds) {
  Flush();
  Sleep(static_cast<DWORD>(milliseconds > 0 ? milliseconds : 0));
}

void WindowsConsole::Flush() {
  if (closed_) return;
  ConsoleCells cells;
  PageCells(TheDisplay, cells);
  // Only the rows from the first to the last that changed are sent.
  int first = 0, last = kScreenRows - 1;
  if (shownValid_) {
    auto rowDiffers = [&](int row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const CHAR_INFO& a = cells[row * kScreenColumns + column];
        const CHAR_INFO& b = shown_[row * kScreenColumns + column];
        if (a.Char.UnicodeChar != b.Char.UnicodeChar || a.Attributes != b.Attributes) return true;
      }
      return false;
    };
    while (first < kScreenRows && !rowDiffers(first)) ++first;
    while (last >= first && !rowDiffers(last)) --last;
  }
  if (first <= last) {
    SMALL_RECT region{0, static_cast<SHORT>(first), kScreenColumns - 1, static_cast<SHORT>(last)};
    WriteConsoleOutputW(screen_, cells.data(), {kScreenColumns, kScreenRows},
                        {0, static_cast<SHORT>(first)}, &region);
    shown_ = cells;
    shownValid_ = true;
  }
  if (TheDisplay.cursorRow != cursorRow_ || TheDisplay.cursorColumn != cursorColumn_) {
    cursorRow_ = TheDisplay.cursorRow;
    cursorColumn_ = TheDisplay.cursorColumn;
    SetConsoleCursorPosition(
        screen_, {static_cast<SHORT>(cursorColumn_ - 1), static_cast<SHORT>(cursorRow_ - 1)});
  }
  int visible = TheDisplay.cursorVisible ? 1 : 0;
  if (visible != cursorVisible_) {
    cursorVisible_ = visible;
    CONSOLE_CURSOR_INFO cursor{userCursor_.dwSize ? userCursor_.dwSize : 25, visible != 0};
    SetConsoleCursorInfo(screen_, &cursor);
  }
}

bool WindowsConsole::InterruptRequested() {
  return ctrlC_ || requestedStop != 0;
}

int WindowsConsole::InterruptSignal() {
  if (ctrlC_) return 2;
  int requested = requestedStop;
  return requested != 0 ? requested : 2;
}

std::unique_ptr<WindowsConsole> OpenWindowsConsole(std::string* whyNot) {
  // The console itself, whatever standard input and output are.
  HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(input, &mode)) {
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    if (whyNot) *whyNot = "no terminal to run on (this program has no console window)";
    return nullptr;
  }
  return std::make_unique<WindowsConsole>(input, output);
}

}  // namespace bastidy
