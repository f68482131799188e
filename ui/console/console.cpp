#include "ui/console/console.h"

#include <cmath>
#include <cstring>

#include "platform/console_backend.h"
#include "platform/video_memory.h"
#include "text/errors.h"

namespace bastidy {

namespace {

constexpr double kTicksPerSecond = 18.20648193359375;

struct ConsoleState {
  int attribute = 0x07;
  // Set after the last cell of row 25 was written: the screen scrolls up only
  // when more text follows, and MoveCursor cancels it.
  bool scrollPending = false;
};

ConsoleState state;

void CheckInterrupt() {
  if (Backend().InterruptRequested()) throw ProgramInterrupted{Backend().InterruptSignal()};
}

void CheckRange(int value, int low, int high, const char* what) {
  if (value < low || value > high) {
    RaiseError(kArgumentOutOfRange, std::string(what) + " " + std::to_string(value) +
                                        " is outside " + std::to_string(low) + "-" +
                                        std::to_string(high));
  }
}

// Scrolls the whole screen up one row; the new bottom row is blank in the
// current attribute.
void ScrollScreenUp() {
  std::uint8_t* page = TheDisplay.memory.data();
  // Source and target overlap by all but one row, which memmove allows and memcpy does not.
  std::memmove(page, page + kScreenColumns * 2, (kScreenRows - 1) * kScreenColumns * 2);
  for (int c = 1; c <= kScreenColumns; ++c) {
    page[CellOffset(kScreenRows, c)] = ' ';
    page[CellOffset(kScreenRows, c) + 1] = static_cast<std::uint8_t>(state.attribute);
  }
}

void PutByte(std::uint8_t byte) {
  // The scroll owed since the last cell was filled happens now, before the byte is stored at
  // column 1 of the bottom row.
  if (state.scrollPending) {
    ScrollScreenUp();
    state.scrollPending = false;
  }
  int offset = CellOffset(TheDisplay.cursorRow, TheDisplay.cursorColumn);
  TheDisplay.memory[offset] = byte;
  TheDisplay.memory[offset + 1] = static_cast<std::uint8_t>(state.attribute);
  if (TheDisplay.cursorColumn < kScreenColumns) {
    ++TheDisplay.cursorColumn;
  } else if (TheDisplay.cursorRow < kScreenRows) {
    TheDisplay.cursorColumn = 1;
    ++TheDisplay.cursorRow;
  } else {
    // The row stays 25 and nothing moves yet, so a window can fill the bottom right cell without
    // shifting the screen.
    TheDisplay.cursorColumn = 1;
    state.scrollPending = true;
  }
}

}  // namespace

void WriteText(std::string_view text) {
  int room = kScreenColumns - TheDisplay.cursorColumn + 1;
  // A text that would fit on one row is not split: 10 characters at column 75 have room for 6, so
  // they start on the next row. A text longer than a row wraps cell by cell from where the cursor
  // is.
  if (static_cast<int>(text.size()) > room && text.size() <= kScreenColumns &&
      !state.scrollPending) {
    EndLine();
  }
  for (char c : text) PutByte(static_cast<std::uint8_t>(c));
}

void EndLine() {
  TheDisplay.cursorColumn = 1;
  if (state.scrollPending) {
    // The first scroll is the one owed by the full bottom row, the second is the line end itself.
    // The full row ends up on row 23, with a blank row 24 above the cursor.
    ScrollScreenUp();
    ScrollScreenUp();
    state.scrollPending = false;
  } else if (TheDisplay.cursorRow < kScreenRows) {
    ++TheDisplay.cursorRow;
  } else {
    ScrollScreenUp();
  }
}

void MoveCursor(int row, int column) {
  CheckRange(row, 1, kScreenRows, "row");
  CheckRange(column, 1, kScreenColumns, "column");
  TheDisplay.cursorRow = row;
  TheDisplay.cursorColumn = column;
  state.scrollPending = false;
}

int CursorRow() {
  return TheDisplay.cursorRow;
}
int CursorColumn() {
  return TheDisplay.cursorColumn;
}

void HideCursor() {
  TheDisplay.cursorVisible = false;
}
void ShowCursor() {
  TheDisplay.cursorVisible = true;
}

void SetColors(int foreground, int background) {
  CheckRange(foreground, 0, 31, "foreground colour");
  CheckRange(background, 0, 15, "background colour");
  // Foreground 30 on background 1 gives 16 + 14 + 128 = 158. The largest result is 112 + 15 + 128
  // = 255, so the attribute fits its byte.
  state.attribute = (background % 8) * 16 + (foreground % 16) + (foreground >= 16 ? 128 : 0);
}

int CurrentAttribute() {
  return state.attribute;
}

void ClearScreen() {
  for (int offset = 0; offset < kCellBytes; offset += 2) {
    TheDisplay.memory[offset] = ' ';
    TheDisplay.memory[offset + 1] = static_cast<std::uint8_t>(state.attribute);
  }
  TheDisplay.cursorRow = 1;
  TheDisplay.cursorColumn = 1;
  state.scrollPending = false;
}

int ReadScreenChar(int row, int column) {
  CheckRange(row, 1, kScreenRows, "row");
  CheckRange(column, 1, kScreenColumns, "column");
  return CellChar(row, column);
}

std::string PollKey() {
  CheckInterrupt();
  return Backend().TakeKey();
}

void Delay(double seconds) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(seconds >= 0 && seconds <= 86400)) {
    RaiseError(kArgumentOutOfRange, "a pause of " + std::to_string(seconds) + " seconds");
  }
  // Half a second is 9.10 ticks and waits for 9 changes; 0.02 seconds rounds to 0 and returns at
  // once.
  long ticks = std::lrint(seconds * kTicksPerSecond);
  std::uint32_t last = Backend().Ticks();
  for (long changes = 0; changes < ticks;) {
    CheckInterrupt();
    Backend().Pause(5);
    std::uint32_t now = Backend().Ticks();
    // Testing for a change instead of subtracting makes a wrap of the counter harmless. Several
    // ticks passing during one pause count as one, which lengthens the wait.
    if (now != last) {
      ++changes;
      last = now;
    }
  }
}

void IdleWait() {
  CheckInterrupt();
  Backend().WaitForInput(25);
}

void BusyPause() {
  CheckInterrupt();
  Backend().Pause(10);
}

void PresentScreen() {
  Backend().Flush();
}

void KeepScreenAlive() {
  // Asking the backend whether to stop is what makes it read its input and
  // bring the display up to date when that is due.
  CheckInterrupt();
}

void ResetConsole() {
  state = ConsoleState{};
}

}  // namespace bastidy
