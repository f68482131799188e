// Helpers shared by the dialog tests: a busy background to restore, whole
// pages to compare, and runs of glyphs and attributes to check.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/video_memory.h"
#include "tests/support/memory_console.h"
#include "ui/console/console.h"
#include "ui/mouse/mouse.h"

namespace bastidy::dialog_test {

constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kVertical = '\xB3';
constexpr char kHorizontal = '\xC4';
constexpr char kTeeLeft = '\xC3';
constexpr char kTeeRight = '\xB4';

// Idle polls that outlast the double-click time after a dialog closed by a
// click: a press scripted sooner on the next dialog would be taken for the
// rest of a double-click and ignored.
constexpr int kPollsPastDoubleClick = 20;

inline std::string Repeat(char glyph, int count) {
  return std::string(static_cast<std::size_t>(count), glyph);
}

// Every cell a different letter in a different colour, so that a restore that
// misses a cell, or puts one back in the wrong colour, shows.
inline void PaintPattern() {
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      int offset = CellOffset(r, c);
      TheDisplay.memory[offset] = static_cast<std::uint8_t>('A' + (r * 7 + c) % 26);
      TheDisplay.memory[offset + 1] = static_cast<std::uint8_t>((r * 13 + c * 3) % 256);
    }
  }
}

inline std::vector<std::uint8_t> PageZero() {
  return {TheDisplay.memory.begin(), TheDisplay.memory.begin() + kPageBytes};
}

inline std::vector<std::uint8_t> PageZero(const ScreenSnapshot& shot) {
  return {shot.display.memory.begin(), shot.display.memory.begin() + kPageBytes};
}

// The first column of row first..last whose attribute is not attribute, or 0.
inline int OffColour(const ScreenSnapshot& shot, int row, int first, int last, int attribute) {
  for (int c = first; c <= last; ++c) {
    if (shot.Attribute(row, c) != attribute) return c;
  }
  return 0;
}

// The frame of a window given height rows and width interior columns at
// (top, left), with its shadow: checks glyphs and colours. The second row
// under the top border holds the dialog's divider, checked by the caller.
inline void ExpectFramedBox(const ScreenSnapshot& shot, int top, int left, int height, int width,
                            int dialogAttribute) {
  const int divider = top + 2;
  const int right = left + width + 1;
  const int bottom = top + height;
  EXPECT_EQ(shot.Text(top, left, right), kTopLeft + Repeat(kHorizontal, width) + kTopRight);
  EXPECT_EQ(shot.Text(bottom, left, right),
            kBottomLeft + Repeat(kHorizontal, width) + kBottomRight);
  for (int r = top; r <= bottom; ++r) {
    EXPECT_EQ(OffColour(shot, r, left, right, dialogAttribute), 0) << "row " << r;
    if (r > top && r < bottom && r != divider) {
      EXPECT_EQ(shot.Char(r, left), kVertical) << "row " << r;
      EXPECT_EQ(shot.Char(r, right), kVertical) << "row " << r;
    }
  }
  for (int r = top + 1; r <= bottom; ++r) {
    EXPECT_EQ(shot.Attribute(r, right + 1), 0x08) << "shadow at row " << r;
  }
  EXPECT_NE(shot.Attribute(top, right + 1), 0x08) << "no shadow beside the top border";
  EXPECT_EQ(OffColour(shot, bottom + 1, left + 1, right + 1, 0x08), 0) << "shadow row";
  EXPECT_NE(shot.Attribute(bottom + 1, left), 0x08) << "the shadow row starts one column in";
}

// A mouse driver is there, MousePresent is set and the pointer is shown.
inline void InstallMouse() {
  int status = 0;
  int buttons = 0;
  MouseReset(status, buttons);
  MousePresent = 1;
  MouseShow();
}

}  // namespace bastidy::dialog_test
