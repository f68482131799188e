/*
 * Plays a queue of scripted steps to the program through the console backend and keeps copies of
 * the display for the test. The script methods append steps, and the program's own calls remove
 * them from the front, so a step that the current call does not take holds back all those behind
 * it. Key polls and mouse reads that take no step are counted, any step taken resets the count,
 * and too many in a row throw. Time is a plain counter that waits and pauses move forward, so no
 * real time passes.
 */
#include "tests/support/memory_console.h"

#include "platform/keys.h"
#include "tests/support/program_state.h"
#include "ui/mouse/mouse.h"

namespace bastidy {

namespace {
// Polls with nothing left to play before the script counts as exhausted. A
// dialog loop makes a few polls a pass, so this is a few thousand passes.
constexpr long kIdleLimit = 20000;
}  // namespace

char ScreenSnapshot::Char(int row, int column) const {
  // A cell is two neighbouring bytes, the character first and its attribute right after it.
  return static_cast<char>(display.memory[CellOffset(row, column)]);
}

int ScreenSnapshot::Attribute(int row, int column) const {
  return display.memory[CellOffset(row, column) + 1];
}

std::string ScreenSnapshot::Text(int row, int first, int last) const {
  std::string text;
  for (int c = first; c <= last; ++c) text += Char(row, c);
  return text;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool ScreenSnapshot::Shows(const std::string& text) const {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (Text(row).find(text) != std::string::npos) return true;
  }
  return false;
}

MemoryConsole::MemoryConsole() = default;

MemoryConsole& MemoryConsole::Key(const std::string& key) {
  steps_.push_back({Step::kKey, key, {}});
  return *this;
}

MemoryConsole& MemoryConsole::Keys(const std::string& text) {
  for (char c : text) Key(std::string(1, c));
  return *this;
}

MemoryConsole& MemoryConsole::Extended(unsigned char scanCode) {
  return Key(ExtendedKey(scanCode));
}

MemoryConsole& MemoryConsole::Mouse(int row, int column, int buttons) {
  // A text cell is 8 driver units each way, counted from 0: row 3, column 10 becomes x 72, y 16.
  return MouseRaw((column - 1) * 8, (row - 1) * 8, buttons);
}

MemoryConsole& MemoryConsole::MouseRaw(int x, int y, int buttons) {
  steps_.push_back({Step::kMouse, {}, {x, y, buttons}});
  return *this;
}

MemoryConsole& MemoryConsole::Wheel(int row, int column, int notches, int buttons) {
  steps_.push_back({Step::kMouse, {}, {(column - 1) * 8, (row - 1) * 8, buttons, notches}});
  return *this;
}

MemoryConsole& MemoryConsole::Idle(int polls) {
  for (int i = 0; i < polls; ++i) steps_.push_back({Step::kIdle, {}, {}});
  return *this;
}

MemoryConsole& MemoryConsole::Snapshot() {
  steps_.push_back({Step::kSnapshot, {}, {}});
  return *this;
}

MemoryConsole& MemoryConsole::Settle() {
  steps_.push_back({Step::kSettle, {}, {}});
  return *this;
}

MemoryConsole& MemoryConsole::Interrupt() {
  steps_.push_back({Step::kInterrupt, {}, {}});
  return *this;
}

void MemoryConsole::SetPointerVisible(bool visible) {
  // Only a real change counts; hiding a hidden pointer again adds nothing.
  if (visible != pointerVisible_) ++pointerChanges_;
  pointerVisible_ = visible;
}

void MemoryConsole::TakeSnapshots() {
  while (!steps_.empty() && steps_.front().kind == Step::kSnapshot) {
    snapshots_.push_back({TheDisplay, pointerVisible_});
    steps_.pop_front();
    Consumed();
  }
}

void MemoryConsole::NothingHappened() {
  // 20000 empty polls in a row are allowed and the next one throws, also when steps remain that
  // the program never takes.
  if (++idlePolls_ > kIdleLimit) throw ScriptExhausted();
}

std::string MemoryConsole::TakeKey() {
  TakeSnapshots();
  if (!steps_.empty()) {
    Step& step = steps_.front();
    if (step.kind == Step::kKey) {
      // The key is copied first, since step refers into the queue and pop_front destroys it.
      std::string key = step.key;
      steps_.pop_front();
      Consumed();
      return key;
    }
    if (step.kind == Step::kIdle) {
      steps_.pop_front();
      Consumed();
      return {};
    }
  }
  NothingHappened();
  return {};
}

MouseReport MemoryConsole::ReadMouse() {
  ++mouseReads_;
  TakeSnapshots();
  MouseReport report = mouse_;
  if (!steps_.empty() && steps_.front().kind == Step::kMouse) {
    report = steps_.front().mouse;
    mouse_ = report;
    // Position and buttons persist for later reads, while report still carries the turn to this
    // caller.
    mouse_.wheel = 0;  // a turn is read once
    steps_.pop_front();
    Consumed();
  } else {
    NothingHappened();
  }
  return report;
}

std::uint32_t MemoryConsole::Ticks() {
  // Computed from the whole clock, so rounding down never adds up: 54 ms give 0 ticks, 55 give 1,
  // 1000 give 18.
  return static_cast<std::uint32_t>(static_cast<double>(clockMs_) * 18.20648193359375 / 1000.0);
}

void MemoryConsole::WaitForInput(int milliseconds) {
  TakeSnapshots();
  if (!steps_.empty() && steps_.front().kind == Step::kSettle) {
    steps_.pop_front();
    Consumed();
    // Snapshots right behind the Settle step are taken in this same wait, before the program can
    // draw again.
    TakeSnapshots();
  }
  clockMs_ += milliseconds;
}

void MemoryConsole::Pause(int milliseconds) {
  clockMs_ += milliseconds;
}

bool MemoryConsole::InterruptRequested() {
  if (!steps_.empty() && steps_.front().kind == Step::kInterrupt) {
    steps_.pop_front();
    Consumed();
    // Once taken, the interrupt stays reported for the life of this console.
    interrupted_ = true;
  }
  return interrupted_;
}

ScopedMemoryConsole::ScopedMemoryConsole() {
  SetBackend(&console_);
  ResetProgramState();
}

ScopedMemoryConsole::~ScopedMemoryConsole() {
  // This runs before console_ is destroyed, so the backend is not left pointing at a dead object.
  SetBackend(nullptr);
  ResetMouseState();
}

}  // namespace bastidy
