// What the viewer tests share: a scratch directory that is the current
// directory while a test runs, files written into it byte for byte, and a
// check of the whole text area against the lines that should be there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "tests/support/files.h"
#include "tests/support/memory_console.h"
#include "tests/support/scratch_dir.h"
#include "text/errors.h"
#include "ui/console/console.h"
#include "ui/mouse/mouse.h"

namespace bastidy {

// Line n of a numbered file: its number in six digits, then a ruler of
// letters, so that any 75-column window of it tells both the line and the
// column offset.
inline std::string NumberedLine(int n) {
  char number[16];
  std::snprintf(number, sizeof number, "%06d", n);
  std::string line = number;
  for (int i = 0; i < 150; ++i) line += static_cast<char>('A' + i % 26);
  return line;
}

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.emplace(ScratchDir::kEnter);
    IgnoreErrors = true;
    SetColors(15, 1);
    ClearScreen();
  }

  void TearDown() override {
    dir_.reset();
    IgnoreErrors = false;
  }

  // A DOS file of count lines, NumberedLine(1) to NumberedLine(count).
  static void WriteNumberedFile(const std::string& name, int count) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) bytes += NumberedLine(n) + "\r\n";
    WriteFile(name, bytes);
  }

  static void EnableMouse() {
    int status = 0;
    int buttons = 0;
    MouseReset(status, buttons);
    MousePresent = 1;
    MouseShow();
  }

  // Rows 3-22 show NumberedLine(topLine) ... from columnOffset on, or blanks
  // below the last of count lines.
  static void ExpectPage(const ScreenSnapshot& shot, int count, int topLine, int columnOffset) {
    for (int row = 3; row <= 22; ++row) {
      int number = topLine + row - 3;
      std::string expected;
      if (number <= count) expected = NumberedLine(number).substr(columnOffset - 1, 75);
      expected.resize(75, ' ');
      EXPECT_EQ(shot.Text(row, 3, 77), expected) << "row " << row;
    }
  }

  ScopedMemoryConsole console;

 private:
  std::optional<ScratchDir> dir_;
};

}  // namespace bastidy
