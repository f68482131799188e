/*
 * Renders an in-memory Display through Presenter and plays the resulting bytes into
 * ScreenEmulator, then compares the emulated screen with the display. Presenter sends only
 * differences from what it has already drawn, so all output of one presenter has to reach the same
 * emulator in order. Several tests also compare exact bytes, which pins down how little is sent
 * for a small change. The rest cover other terminal sizes, the notice for a terminal that is too
 * small, and repainting after Invalidate.
 */
#include "platform/terminal/presenter.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/cp437.h"
#include "tests/platform/terminal/screen_emulator.h"

namespace bastidy {
namespace {

constexpr TerminalProfile kColour{ColourDepth::kSixteen, true, true};
constexpr TerminalProfile kEightAscii{ColourDepth::kEight, false, true};
constexpr TerminalProfile kMonochrome{ColourDepth::kMonochrome, true, false};

// A cell is two bytes, the character code and then its attribute. Row and column count from 1 and
// are not checked here.
void Put(Display& display, int row, int column, std::uint8_t code, std::uint8_t attribute) {
  display.memory[CellOffset(row, column)] = code;
  display.memory[CellOffset(row, column) + 1] = attribute;
}

void Fill(Display& display, std::uint8_t code, std::uint8_t attribute) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      Put(display, row, column, code, attribute);
    }
  }
}

// The emulated terminal shows exactly page 0 and the cursor of display.
void ExpectShows(const ScreenEmulator& terminal, const Display& display,
                 const TerminalProfile& profile) {
  EXPECT_EQ(terminal.problems, std::vector<std::string>{});
  // Stops after five wrong cells, since one misplaced sequence can spoil the whole screen and bury
  // the first fault in messages.
  int wrong = 0;
  for (int row = 1; row <= kScreenRows && wrong < 5; ++row) {
    for (int column = 1; column <= kScreenColumns && wrong < 5; ++column) {
      std::uint8_t code = display.memory[CellOffset(row, column)];
      CellStyle style = StyleFor(display.memory[CellOffset(row, column) + 1], profile.colours);
      // The emulator sees only what was sent and never sets blank itself. A hidden character is
      // therefore expected as a space, and the flag is cleared before the styles are compared.
      if (style.blank) code = ' ';
      style.blank = false;
      char32_t glyph = profile.utf8 ? Cp437ToUnicode(code) : Cp437ToAscii(code);
      const EmulatedCell& cell = terminal.At(row, column);
      if (cell.glyph != glyph || !(cell.style == style)) {
        ADD_FAILURE() << "cell " << row << "," << column << " shows U+" << std::hex
                      << static_cast<int>(cell.glyph) << " instead of U+"
                      << static_cast<int>(glyph);
        ++wrong;
      }
    }
  }
  EXPECT_EQ(terminal.cursorVisible, display.cursorVisible);
  // A hidden cursor may rest wherever the last cell was drawn, so its position counts only while
  // it shows.
  if (display.cursorVisible) {
    EXPECT_EQ(terminal.cursorRow, display.cursorRow);
    EXPECT_EQ(terminal.cursorColumn, display.cursorColumn);
  }
}

// The presenter, the terminal and the display live for a whole test, so a second Render yields
// just the changes since the first. The cursor starts hidden to keep its sequences out of the
// exact byte comparisons.
class PresenterTest : public ::testing::Test {
 protected:
  PresenterTest() {
    Fill(display, ' ', 0x1F);
    display.cursorVisible = false;
  }
  // Renders and applies the result to the emulated terminal; returns it.
  std::string Render() {
    std::string out;
    presenter.Render(display, out);
    terminal.Apply(out);
    return out;
  }
  Display display;
  Presenter presenter{kColour};
  ScreenEmulator terminal{kScreenRows, kScreenColumns};
};

TEST_F(PresenterTest, PaintsEverythingOnceThenNothing) {
  // Lays out all 256 codes from the top left, code 200 landing in row 3, column 41. Codes below 32
  // must go out as glyphs, because the emulator records a raw control byte as a problem.
  for (int code = 0; code < 256; ++code) Put(display, 1 + code / 80, 1 + code % 80, code, 0x4E);
  EXPECT_GT(Render().size(), 2000u);
  ExpectShows(terminal, display, kColour);
  EXPECT_EQ(Render(), "");
}

TEST_F(PresenterTest, OneCellChangeSendsOnlyThatCell) {
  Render();
  Put(display, 12, 40, 'X', 0x1F);
  // No colour code is expected, as the first paint left the terminal's pen at 0x1F.
  EXPECT_EQ(Render(), "\x1b[12;40HX");
  Put(display, 12, 41, 0xDB, 0x1E);  // the next cell: no move, only the colour
  EXPECT_EQ(Render(), "\x1b[93m\xe2\x96\x88");
  ExpectShows(terminal, display, kColour);
}

TEST_F(PresenterTest, VisibleCursorIsHiddenWhileCellsChangeAndPutBack) {
  display.cursorVisible = true;
  display.cursorRow = 3;
  display.cursorColumn = 7;
  Render();
  Put(display, 20, 1, 'a', 0x70);
  std::string out = Render();
  // In order: hide the cursor, go to row 20 with column 1 left out, set the colours, draw, return
  // to 3;7 and show the cursor. Hiding first keeps it from being seen jumping to the changed cell.
  EXPECT_EQ(out, "\x1b[?25l\x1b[20H\x1b[30;47ma\x1b[3;7H\x1b[?25h");
  EXPECT_LT(out.size(), 48u);
  display.cursorColumn = 8;
  EXPECT_EQ(Render(), "\x1b[C");
  display.cursorVisible = false;
  EXPECT_EQ(Render(), "\x1b[?25l");
  ExpectShows(terminal, display, kColour);
}

TEST_F(PresenterTest, ColoursChangeOnlyBetweenRuns) {
  for (int column = 30; column < 40; ++column) Put(display, 5, column, 'w', 0x70);
  std::string out = Render();
  std::size_t sgrCount = 0;
  // Counting the letter m counts colour changes only because no cell on this screen holds an m.
  for (std::size_t at = out.find('m'); at != std::string::npos; at = out.find('m', at + 1)) {
    ++sgrCount;
  }
  // The reset before clearing, the screen colour, the window run, back.
  EXPECT_EQ(sgrCount, 4u);
  ExpectShows(terminal, display, kColour);
}

TEST_F(PresenterTest, GapsInARowAreSkippedWithCursorForward) {
  Render();
  Put(display, 7, 10, 'a', 0x1F);
  Put(display, 7, 15, 'b', 0x1F);
  // Drawing the a moves the cursor to column 11, and 15 - 11 gives the step of 4.
  EXPECT_EQ(Render(), "\x1b[7;10Ha\x1b[4Cb");
}

// Random screens and cursors, rendered after each batch of changes, for each
// kind of terminal: the terminal keeps up and sees nothing but our sequences.
TEST_F(PresenterTest, RandomChangesKeepTheTerminalInStep) {
  for (const TerminalProfile& profile : {kColour, kEightAscii, kMonochrome}) {
    SCOPED_TRACE(static_cast<int>(profile.colours));
    Presenter fresh(profile);
    ScreenEmulator screen(kScreenRows, kScreenColumns);
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(1234);
    for (int round = 0; round < 60; ++round) {
      // The first round changes a large part of the screen, later ones at most 39 cells and
      // sometimes none, leaving just the cursor to update.
      int changes = round == 0 ? 2000 : static_cast<int>(random() % 40);
      for (int i = 0; i < changes; ++i) {
        int row = 1 + static_cast<int>(random() % kScreenRows);
        // Favour the last columns, where the cursor has to be placed afresh.
        int column = random() % 4 == 0 ? kScreenColumns - static_cast<int>(random() % 2)
                                       : 1 + static_cast<int>(random() % kScreenColumns);
        Put(display, row, column, random() % 256, random() % 256);
      }
      display.cursorVisible = random() % 2 == 0;
      display.cursorRow = 1 + static_cast<int>(random() % kScreenRows);
      display.cursorColumn = 1 + static_cast<int>(random() % kScreenColumns);
      std::string out;
      fresh.Render(display, out);
      screen.Apply(out);
      if (!profile.utf8) {
        for (char c : out) ASSERT_TRUE(c == '\x1b' || (c >= 0x20 && c < 0x7F));
      }
      ExpectShows(screen, display, profile);
      // Later rounds build on this screen, so after a mismatch they would only repeat the failure.
      if (HasFailure()) return;
    }
  }
}

TEST_F(PresenterTest, LargerTerminalShowsTheScreenTopLeftAndBlankElsewhere) {
  ScreenEmulator big(40, 120);
  for (std::size_t i = 0; i < 3000; ++i) big.Apply("x");  // old contents
  presenter.SetTerminalSize(40, 120);
  Put(display, 25, 80, 'z', 0x4E);
  std::string out;
  presenter.Render(display, out);
  big.Apply(out);
  EXPECT_EQ(big.problems, std::vector<std::string>{});
  EXPECT_EQ(big.At(25, 80).glyph, U'z');
  EXPECT_EQ(big.At(1, 1).style, StyleFor(0x1F, ColourDepth::kSixteen));
  // These cells lie just outside the 80 x 25 area and at the far edges. The emulator clears with
  // the current pen, so a default style here shows that the colours were reset before clearing.
  for (auto [row, column] : {std::pair{1, 81}, {25, 120}, {26, 1}, {40, 120}}) {
    EXPECT_EQ(big.At(row, column).glyph, U' ');
    EXPECT_EQ(big.At(row, column).style, CellStyle()) << row << "," << column;
  }
}

TEST_F(PresenterTest, SmallTerminalShowsANoticeUntilItGrows) {
  Render();
  presenter.SetTerminalSize(24, 80);
  EXPECT_TRUE(presenter.TooSmall());
  // This change arrives while the notice is up: it must not be sent now, but has to appear once
  // the terminal has grown.
  Put(display, 1, 1, 'Q', 0x1F);
  ScreenEmulator small(24, 80);
  std::string out;
  presenter.Render(display, out);
  small.Apply(out);
  EXPECT_EQ(small.problems, std::vector<std::string>{});
  EXPECT_NE(small.Text(1, 1, 80).find("at least 80 \u00D7 25"), std::string::npos)
      << small.Text(1, 1, 80);
  EXPECT_EQ(out.find('Q'), std::string::npos);
  out.clear();
  presenter.Render(display, out);
  EXPECT_EQ(out, "");  // the notice is drawn once

  presenter.SetTerminalSize(25, 80);
  EXPECT_FALSE(presenter.TooSmall());
  Render();
  ExpectShows(terminal, display, kColour);
}

TEST_F(PresenterTest, NoticeWrapsOnANarrowTerminal) {
  Presenter narrow(kEightAscii);
  narrow.SetTerminalSize(10, 20);
  ScreenEmulator screen(10, 20);
  std::string out;
  narrow.Render(display, out);
  screen.Apply(out);
  EXPECT_EQ(screen.problems, std::vector<std::string>{});
  std::string text;
  for (int row = 1; row <= 10; ++row) {
    std::string line = screen.Text(row, 1, 20);
    // On an all-blank line find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
    // line is erased. Joining the other lines with single spaces makes the check independent of
    // where the notice wraps.
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) text += (text.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(text, "Please make the terminal at least 80 x 25 characters. It is now 20 x 10.");
}

TEST_F(PresenterTest, InvalidateRepaintsEverything) {
  Render();
  presenter.Invalidate();
  // The presenter still believes its first paint is on screen; without Invalidate it would send
  // nothing and this emulator would stay empty.
  ScreenEmulator blank(kScreenRows, kScreenColumns);  // as after a resume
  std::string out;
  presenter.Render(display, out);
  blank.Apply(out);
  ExpectShows(blank, display, kColour);
}

}  // namespace
}  // namespace bastidy
