/*
 * Checks the text console through an in-memory display and a scripted keyboard and clock. A test
 * creates a ScopedMemoryConsole, drives the console's free functions, then reads cells, attributes
 * and cursor back, with rows and columns counted from 1. Cursor, colour and a scroll still owed
 * from the last cell carry over from call to call, so the order of calls within a test matters.
 */
#include "ui/console/console.h"

#include <gtest/gtest.h>

#include "platform/video_memory.h"
#include "tests/support/memory_console.h"
#include "text/errors.h"

namespace bastidy {
namespace {

// Both ends are included, and bytes are taken raw, so control codes in cells stay visible to a
// comparison.
std::string RowText(int row, int first = 1, int last = kScreenColumns) {
  std::string text;
  for (int c = first; c <= last; ++c) text += static_cast<char>(CellChar(row, c));
  return text;
}

TEST(ConsoleTest, WritesGlyphsInCurrentAttributeAndAdvances) {
  ScopedMemoryConsole console;
  SetColors(14, 1);
  MoveCursor(3, 10);
  WriteText(std::string("A\x07\x1B", 3));
  EXPECT_EQ(CellChar(3, 10), 'A');
  EXPECT_EQ(CellChar(3, 11), 0x07);  // no byte acts as a control character
  EXPECT_EQ(CellChar(3, 12), 0x1B);
  // Background 1 times 16 plus foreground 14 gives 0x1E.
  EXPECT_EQ(CellAttribute(3, 11), 0x1E);
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorColumn(), 13);
}

TEST(ConsoleTest, TextThatDoesNotFitMovesToNextRowFirst) {
  ScopedMemoryConsole console;
  MoveCursor(5, 75);
  WriteText("0123456789");  // 10 bytes, 6 columns left
  EXPECT_EQ(RowText(5, 75, 80), "      ");
  EXPECT_EQ(RowText(6, 1, 10), "0123456789");
  EXPECT_EQ(CursorColumn(), 11);
}

TEST(ConsoleTest, TextLongerThanARowWrapsInPlace) {
  ScopedMemoryConsole console;
  MoveCursor(5, 75);
  // 81 bytes fit on no row, so moving down first would not help: 6 fill columns 75-80 and the
  // other 75 go to row 6, leaving the cursor in column 76.
  WriteText(std::string(81, 'x'));
  EXPECT_EQ(RowText(5, 75, 80), "xxxxxx");
  EXPECT_EQ(RowText(6, 1, 75), std::string(75, 'x'));
  EXPECT_EQ(CursorRow(), 6);
  EXPECT_EQ(CursorColumn(), 76);
}

TEST(ConsoleTest, TextEndingInColumn80MovesCursorToNextRow) {
  ScopedMemoryConsole console;
  MoveCursor(7, 78);
  WriteText("abc");
  EXPECT_EQ(RowText(7, 78, 80), "abc");
  EXPECT_EQ(CursorRow(), 8);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST(ConsoleTest, LastCellOfScreenScrollsOnlyWhenMoreTextFollows) {
  ScopedMemoryConsole console;
  MoveCursor(1, 1);
  WriteText("top");
  MoveCursor(25, 80);
  WriteText("z");
  // The cursor already reports row 25, column 1, but the scroll is only owed. The next write
  // carries it out first, which takes "z" to row 24 and drops "top".
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(RowText(1, 1, 3), "top");  // nothing scrolled yet
  EXPECT_EQ(CellChar(25, 80), 'z');
  SetColors(2, 4);
  WriteText("n");
  EXPECT_EQ(RowText(24, 80, 80), "z");
  EXPECT_EQ(CellChar(25, 1), 'n');
  EXPECT_EQ(CellAttribute(25, 2), 0x42);  // new row blank in the current attribute
  EXPECT_EQ(RowText(1, 1, 3), "   ");
}

TEST(ConsoleTest, MoveCursorCancelsPendingScroll) {
  ScopedMemoryConsole console;
  MoveCursor(1, 1);
  WriteText("top");
  MoveCursor(25, 80);
  WriteText("z");
  // This is the position the cursor already reports, yet the call matters: it drops the owed
  // scroll, so "n" lands on row 25 and "top" stays.
  MoveCursor(25, 1);
  WriteText("n");
  EXPECT_EQ(RowText(1, 1, 3), "top");
  EXPECT_EQ(CellChar(25, 1), 'n');
}

TEST(ConsoleTest, EndLineScrollsOnLastRowAndTwiceWhilePending) {
  ScopedMemoryConsole console;
  // Labels rows 1 to 25 with 'a' to 'y', so the letter in row 1 tells how many lines have
  // scrolled.
  for (int r = 1; r <= 25; ++r) {
    MoveCursor(r, 1);
    WriteText(std::string(1, static_cast<char>('a' + r - 1)));
  }
  MoveCursor(10, 5);
  EndLine();
  EXPECT_EQ(CursorRow(), 11);
  EXPECT_EQ(CursorColumn(), 1);
  MoveCursor(25, 3);
  EndLine();
  EXPECT_EQ(CellChar(1, 1), 'b');
  EXPECT_EQ(CellChar(24, 1), 'y');
  EXPECT_EQ(CursorRow(), 25);
  MoveCursor(25, 80);
  WriteText("!");
  // Two scrolls happen here, the one owed by "!" in the last cell and the one for the line end.
  // Row 1 goes from 'b' to 'd', and "!" from row 25 to 23.
  EndLine();
  EXPECT_EQ(CellChar(1, 1), 'd');
  EXPECT_EQ(CellChar(23, 80), '!');
}

TEST(ConsoleTest, SetColorsBuildsAttribute) {
  // Foregrounds from 16 up set the top bit, and backgrounds lose their bit 3: for 31 on 9, 15 and
  // 1 give 0x1F, and the top bit makes it 0x9F.
  struct Case {
    int fg, bg, attribute;
  } cases[] = {{7, 0, 0x07},  {15, 1, 0x1F}, {0, 7, 0x70},
               {0, 15, 0x70}, {16, 0, 0x80}, {31, 9, 0x9F}};
  ScopedMemoryConsole console;
  for (const Case& c : cases) {
    SetColors(c.fg, c.bg);
    EXPECT_EQ(CurrentAttribute(), c.attribute) << c.fg << " on " << c.bg;
  }
}

TEST(ConsoleTest, OutOfRangeArgumentsRaiseError5) {
  ScopedMemoryConsole console;
  // Gives the number of the BasicError raised, or 0 when the call returns normally.
  auto number = [](auto call) {
    try {
      call();
    } catch (const BasicError& e) {
      return e.Number();
    }
    return 0;
  };
  EXPECT_EQ(number([] { MoveCursor(0, 1); }), 5);
  EXPECT_EQ(number([] { MoveCursor(26, 1); }), 5);
  EXPECT_EQ(number([] { MoveCursor(1, 81); }), 5);
  EXPECT_EQ(number([] { SetColors(32, 0); }), 5);
  EXPECT_EQ(number([] { SetColors(0, 16); }), 5);
  EXPECT_EQ(number([] { ReadScreenChar(1, 0); }), 5);
  EXPECT_EQ(number([] { Delay(-1); }), 5);
  EXPECT_EQ(number([] { Delay(86401); }), 5);
  EXPECT_EQ(number([] { MoveCursor(25, 80); }), 0);
}

TEST(ConsoleTest, ClearScreenFillsWithCurrentAttributeAndHomesCursor) {
  ScopedMemoryConsole console;
  MoveCursor(9, 9);
  WriteText("x");
  SetColors(15, 1);
  ClearScreen();
  EXPECT_EQ(CellChar(9, 9), ' ');
  EXPECT_EQ(CellAttribute(25, 80), 0x1F);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(ReadScreenChar(9, 9), ' ');
}

TEST(ConsoleTest, CursorVisibilityFollowsHideAndShow) {
  ScopedMemoryConsole console;
  HideCursor();
  EXPECT_FALSE(TheDisplay.cursorVisible);
  ShowCursor();
  EXPECT_TRUE(TheDisplay.cursorVisible);
}

TEST(ConsoleTest, PollKeyNeverWaitsAndDeliversKeysInOrder) {
  ScopedMemoryConsole console;
  // Idle() scripts one poll that finds no key, which is the empty string between PgDn and Enter.
  console->Key("a").Extended(kScanPgDn).Idle().Key("\r");
  EXPECT_EQ(PollKey(), "a");
  EXPECT_EQ(PollKey(), ExtendedKey(81));
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "\r");
  EXPECT_EQ(PollKey(), "");
}

TEST(ConsoleTest, DelayCountsTickChanges) {
  // 0.05 s is one tick change, 0.1 s two; each change is about 55 ms apart.
  struct Case {
    double seconds;
    long long minMs, maxMs;
  } cases[] = {{0, 0, 0}, {0.05, 1, 60}, {0.1, 55, 115}, {1, 935, 1000}};
  for (const Case& c : cases) {
    ScopedMemoryConsole console;
    Delay(c.seconds);
    EXPECT_GE(console->ClockMilliseconds(), c.minMs) << c.seconds;
    EXPECT_LE(console->ClockMilliseconds(), c.maxMs) << c.seconds;
  }
}

TEST(ConsoleTest, InterruptEndsAnyPoll) {
  ScopedMemoryConsole console;
  console->Interrupt();
  EXPECT_THROW(PollKey(), ProgramInterrupted);
  // One Interrupt() ends both calls, so the first throw does not use it up.
  EXPECT_THROW(IdleWait(), ProgramInterrupted);
}

TEST(ConsoleTest, ScriptThatRunsOutFailsInsteadOfHanging) {
  ScopedMemoryConsole console;
  EXPECT_THROW(
      {
        while (PollKey().empty()) IdleWait();
      },
      ScriptExhausted);
}

}  // namespace
}  // namespace bastidy
