// The PC's text video memory, as the screen code addresses it.
//
// Two display pages of 4096 bytes; in a page, cell (row, column) is the byte
// pair at ((row - 1) * 80 + (column - 1)) * 2, character code first, attribute
// second. Page 0 is what the console backend shows; page 1 is the save page.
#pragma once

#include <array>
#include <cstdint>

namespace bastidy {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kPageBytes = 4096;
constexpr int kCellBytes = kScreenRows * kScreenColumns * 2;  // 4000

struct Display {
  std::array<std::uint8_t, 2 * kPageBytes> memory{};
  int cursorRow = 1;     // 1-25
  int cursorColumn = 1;  // 1-80
  bool cursorVisible = true;
};

// The one display of the program; backends read it, the console and screen
// modules write it.
extern Display TheDisplay;

constexpr int CellOffset(int row, int column) {
  return ((row - 1) * kScreenColumns + (column - 1)) * 2;
}

inline std::uint8_t CellChar(int row, int column, int page = 0) {
  return TheDisplay.memory[page * kPageBytes + CellOffset(row, column)];
}
inline std::uint8_t CellAttribute(int row, int column, int page = 0) {
  return TheDisplay.memory[page * kPageBytes + CellOffset(row, column) + 1];
}

// Blank both pages (spaces in 07h) and put the cursor home, visible.
void ResetDisplay();

}  // namespace bastidy
