/*
 * Checks the functions that turn Windows console records into keys, mouse reports and wheel
 * notches, and those that turn display bytes into console cells. KeyRecord, MouseRecord and
 * WheelState build the records by hand, so no real console is involved. Key reduces the result of
 * KeyFromRecord to one string, which lets a single table hold keys, interrupts and records that
 * give nothing. Keys and mouse positions are judged one record at a time; wheel turns carry a
 * remainder from one record to the next, in a variable the caller owns.
 */
#include "platform/windows/console_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace bastidy {
namespace {

// A key event as the console records it: pressed or released, the virtual
// key, the keyboard's scan code, the character and the modifier state.
KEY_EVENT_RECORD KeyRecord(bool down, WORD virtualKey, WORD scan, wchar_t character,
                           DWORD state = 0, WORD repeat = 1) {
  // Starts zeroed, so a field not set below is 0 in every test.
  KEY_EVENT_RECORD record{};
  record.bKeyDown = down;
  record.wRepeatCount = repeat;
  record.wVirtualKeyCode = virtualKey;
  record.wVirtualScanCode = scan;
  record.uChar.UnicodeChar = character;
  record.dwControlKeyState = state;
  return record;
}

// The words "none" and "interrupt" cannot be mistaken for a key, since the keys in the table are
// one or two bytes long.
std::string Key(const KEY_EVENT_RECORD& record) {
  auto key = KeyFromRecord(record);
  if (!key) return "none";
  // Asked before the key text, so an interrupt is reported as such whatever text comes with it.
  if (key->interrupt) return "interrupt";
  return key->key;
}

TEST(ConsoleKeyTest, RecordedKeysGiveThePcKeys) {
  // With a modifier the expected code is often not the record's scan code. F1 has scan code 59 but
  // Shift+F1 gives 84; F10 has 68 but Alt+F10 gives 113; Alt with the digits 1 to 0 turns 2 to 11
  // into 120 to 129, which is 118 more. Alt+X keeps its 45, and the character x in the record must
  // be ignored.
  struct Case {
    const char* what;
    // The rows fill in the character as well as the virtual key because neither is enough alone:
    // Esc may come with character 0, and the accented letters come with virtual key 0.
    KEY_EVENT_RECORD record;
    std::string key;
  } cases[] = {
      {"a", KeyRecord(true, 'A', 30, L'a'), "a"},
      {"Shift+A", KeyRecord(true, 'A', 30, L'A', SHIFT_PRESSED), "A"},
      {"Enter", KeyRecord(true, VK_RETURN, 28, L'\r'), "\r"},
      {"keypad Enter", KeyRecord(true, VK_RETURN, 28, L'\r', ENHANCED_KEY), "\r"},
      {"Esc", KeyRecord(true, VK_ESCAPE, 1, 0x1B), "\x1b"},
      // wine's console on a terminal gives Esc no character, and a doubled
      // Esc as Alt with Esc.
      {"Esc from wine", KeyRecord(true, VK_ESCAPE, 1, 0), "\x1b"},
      {"Esc Esc from wine", KeyRecord(true, VK_ESCAPE, 1, 0x1B, LEFT_ALT_PRESSED), "\x1b"},
      {"Tab", KeyRecord(true, VK_TAB, 15, L'\t'), "\t"},
      {"Shift+Tab", KeyRecord(true, VK_TAB, 15, L'\t', SHIFT_PRESSED), ExtendedKey(kScanShiftTab)},
      {"Backspace", KeyRecord(true, VK_BACK, 14, L'\b'), "\b"},
      {"gray Up", KeyRecord(true, VK_UP, 72, 0, ENHANCED_KEY), ExtendedKey(kScanUp)},
      {"keypad PgDn", KeyRecord(true, VK_NEXT, 81, 0), ExtendedKey(kScanPgDn)},
      {"Home", KeyRecord(true, VK_HOME, 71, 0, ENHANCED_KEY), ExtendedKey(kScanHome)},
      {"Ctrl+Home", KeyRecord(true, VK_HOME, 71, 0, LEFT_CTRL_PRESSED), ExtendedKey(119)},
      {"Ctrl+PgUp", KeyRecord(true, VK_PRIOR, 73, 0, RIGHT_CTRL_PRESSED), ExtendedKey(132)},
      {"F1", KeyRecord(true, VK_F1, 59, 0), ExtendedKey(kScanF1)},
      {"Shift+F1", KeyRecord(true, VK_F1, 59, 0, SHIFT_PRESSED), ExtendedKey(84)},
      {"Alt+F10", KeyRecord(true, VK_F10, 68, 0, LEFT_ALT_PRESSED), ExtendedKey(113)},
      {"F12", KeyRecord(true, VK_F12, 88, 0), ExtendedKey(134)},
      {"Alt+X", KeyRecord(true, 'X', 45, L'x', LEFT_ALT_PRESSED), ExtendedKey(45)},
      {"Alt+1", KeyRecord(true, '1', 2, L'1', LEFT_ALT_PRESSED), ExtendedKey(120)},
      {"Alt+0", KeyRecord(true, '0', 11, L'0', LEFT_ALT_PRESSED), ExtendedKey(129)},
      // AltGr is Ctrl and right Alt together: the character it types.
      {"AltGr+Q", KeyRecord(true, 'Q', 16, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), "@"},
      // Letters of code page 437 come as their codes, others not at all.
      {"e acute", KeyRecord(true, 0, 0, L'\u00E9'), "\x82"},
      {"pound sign", KeyRecord(true, 0, 0, L'\u00A3'), "\x9C"},
      {"euro sign", KeyRecord(true, 0, 0, L'\u20AC'), "none"},
      {"key released", KeyRecord(false, 'A', 30, L'a'), "none"},
      {"Shift alone", KeyRecord(true, VK_SHIFT, 42, 0, SHIFT_PRESSED), "none"},
      {"Ctrl alone", KeyRecord(true, VK_CONTROL, 29, 0, LEFT_CTRL_PRESSED), "none"},
      {"keypad 5 without NumLock", KeyRecord(true, VK_CLEAR, 76, 0), "none"},
      {"Ctrl+Break", KeyRecord(true, VK_CANCEL, 70, 0, LEFT_CTRL_PRESSED), "none"},
      {"Ctrl+C", KeyRecord(true, 'C', 46, 3, LEFT_CTRL_PRESSED), "interrupt"},
  };
  for (const Case& c : cases) EXPECT_EQ(Key(c.record), c.key) << c.what;
}

TEST(ConsoleKeyTest, AHeldKeyCountsEveryRepeat) {
  // The console can fold the presses of a held key into one record with a count. The result is one
  // key with repeat 3, and the caller has to act on the count or lose two presses.
  auto key = KeyFromRecord(KeyRecord(true, VK_DOWN, 80, 0, ENHANCED_KEY, 3));
  // Stops here when there is no key, since the lines below dereference the result.
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key, ExtendedKey(kScanDown));
  EXPECT_EQ(key->repeat, 3);
}

// Column and row count from 0, unlike the terminal's mouse reports, which count from 1. Flags of 0
// stand for a button going down or up.
MOUSE_EVENT_RECORD MouseRecord(SHORT column, SHORT row, DWORD buttons, DWORD flags = 0) {
  MOUSE_EVENT_RECORD record{};
  record.dwMousePosition = {column, row};
  record.dwButtonState = buttons;
  record.dwEventFlags = flags;
  return record;
}

// A cell is 8 units, so column 79 and row 24 give 632 and 192, which is also the limit for
// positions outside the page. The driver's bits are 1 for left, 2 for right and 4 for middle, so
// left with middle is 5; a fourth button has no bit and is dropped.
TEST(ConsoleMouseTest, CellsBecomeDriverUnitsAndButtonsTheDriverBits) {
  struct Case {
    const char* what;
    MOUSE_EVENT_RECORD record;
    MouseReport report;
  } cases[] = {
      {"top left, nothing held", MouseRecord(0, 0, 0, MOUSE_MOVED), {0, 0, 0}},
      {"bottom right", MouseRecord(79, 24, 0, MOUSE_MOVED), {632, 192, 0}},
      {"left press", MouseRecord(10, 5, FROM_LEFT_1ST_BUTTON_PRESSED), {80, 40, 1}},
      {"right press", MouseRecord(10, 5, RIGHTMOST_BUTTON_PRESSED), {80, 40, 2}},
      {"middle with left",
       MouseRecord(3, 4, FROM_LEFT_1ST_BUTTON_PRESSED | FROM_LEFT_2ND_BUTTON_PRESSED),
       {24, 32, 5}},
      {"double click", MouseRecord(1, 1, FROM_LEFT_1ST_BUTTON_PRESSED, DOUBLE_CLICK), {8, 8, 1}},
      // A wheel turn holds its distance in the high word: not a button.
      {"wheel", MouseRecord(2, 2, 0xFF880000u, MOUSE_WHEELED), {16, 16, 0}},
      // Beyond the buffer (a window wider than 80 columns) stays on the screen.
      {"outside", MouseRecord(100, 40, 0, MOUSE_MOVED), {632, 192, 0}},
      {"fourth button", MouseRecord(0, 0, FROM_LEFT_3RD_BUTTON_PRESSED), {0, 0, 0}},
  };
  // The wheel row expects a plain position with no notches, because those are counted separately
  // by WheelNotches.
  for (const Case& c : cases) EXPECT_EQ(MouseFromRecord(c.record), c.report) << c.what;
}

// The button state of a wheel event: the turn in 120ths of a notch in the
// high word (positive away from the user), the buttons in the low one.
DWORD WheelState(int turn, DWORD buttons = 0) {
  // The casts reduce the turn to 16 bits before it is widened and shifted: -120 becomes 0xFF88 and
  // then 0xFF880000. The low word stays free for the buttons.
  return (static_cast<DWORD>(static_cast<WORD>(static_cast<SHORT>(turn))) << 16) | buttons;
}

// The sign turns round: 120 away from the user is notch -1. What is short of 120 is kept, so three
// turns of -40 give 0, 0 and 1, and 180 followed by 60 gives -1 twice. A change of direction drops
// the remainder: after 60, a turn of -120 is a full notch, where adding the two would leave -60
// and no notch. Sideways turns and moves give 0 even with 120 in the high word.
TEST(ConsoleMouseTest, WheelEventsGiveNotchesAndKeepWhatIsShortOfOne) {
  struct Case {
    const char* what;
    std::vector<MOUSE_EVENT_RECORD> records;
    std::vector<int> notches;  // after each record
  } cases[] = {
      {"a notch away from the user", {MouseRecord(2, 2, WheelState(120), MOUSE_WHEELED)}, {-1}},
      {"a notch toward the user", {MouseRecord(2, 2, WheelState(-120), MOUSE_WHEELED)}, {1}},
      {"two notches at once", {MouseRecord(0, 0, WheelState(-240), MOUSE_WHEELED)}, {2}},
      {"with the left button held",
       {MouseRecord(0, 0, WheelState(120, FROM_LEFT_1ST_BUTTON_PRESSED), MOUSE_WHEELED)},
       {-1}},
      {"a fine wheel in thirds",
       {MouseRecord(0, 0, WheelState(-40), MOUSE_WHEELED),
        MouseRecord(0, 0, WheelState(-40), MOUSE_WHEELED),
        MouseRecord(0, 0, WheelState(-40), MOUSE_WHEELED)},
       {0, 0, 1}},
      {"a notch and a half, then a half",
       {MouseRecord(0, 0, WheelState(180), MOUSE_WHEELED),
        MouseRecord(0, 0, WheelState(60), MOUSE_WHEELED)},
       {-1, -1}},
      {"turned back, the half notch is forgotten",
       {MouseRecord(0, 0, WheelState(60), MOUSE_WHEELED),
        MouseRecord(0, 0, WheelState(-120), MOUSE_WHEELED)},
       {0, 1}},
      {"the sideways wheel", {MouseRecord(0, 0, WheelState(120), MOUSE_HWHEELED)}, {0}},
      {"a move is no turn", {MouseRecord(0, 0, WheelState(120), MOUSE_MOVED)}, {0}},
      {"a press is no turn", {MouseRecord(0, 0, FROM_LEFT_1ST_BUTTON_PRESSED)}, {0}},
  };
  for (const Case& c : cases) {
    // Starts at 0 for each row and lives through all its records; set inside the inner loop it
    // would lose the thirds and halves.
    int partial = 0;
    std::vector<int> notches;
    for (const MOUSE_EVENT_RECORD& record : c.records) {
      notches.push_back(WheelNotches(record, partial));
    }
    // Compares the whole list, so a notch given one record too early or too late fails even when
    // the sum is right.
    EXPECT_EQ(notches, c.notches) << c.what;
  }
}

// The attribute passes unchanged because the console uses the same bits: blue 1, green 2, red 4
// and bright 8, with the background in the upper four. 0x4E is a red background (4) under bright
// red and green (8 + 4 + 2). Code 0 has no glyph and becomes a space.
TEST(ConsoleCellTest, GlyphAsUnicodeAndTheAttributeAsItIs) {
  struct Case {
    std::uint8_t code, attribute;
    wchar_t character;
    WORD attributes;
  } cases[] = {
      {'A', 0x07, L'A', FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE},
      {0xC9, 0x70, L'\u2554', BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE},
      {0x00, 0x1F, L' ', BACKGROUND_BLUE | FOREGROUND_INTENSITY | 7},
      {0x01, 0x08, L'\u263A', FOREGROUND_INTENSITY},
      {0xFE, 0x4E, L'\u25A0',
       BACKGROUND_RED | FOREGROUND_INTENSITY | FOREGROUND_RED | FOREGROUND_GREEN},
      // The blink bit is the console's bright background.
      {'*', 0x87, L'*', BACKGROUND_INTENSITY | 7},
  };
  for (const Case& c : cases) {
    CHAR_INFO cell = CellInfo(c.code, c.attribute);
    // Printed as a number, since the code would otherwise appear as a character, and some are
    // unprintable.
    EXPECT_EQ(cell.Char.UnicodeChar, c.character) << int{c.code};
    EXPECT_EQ(cell.Attributes, c.attributes) << int{c.code};
  }
}

TEST(ConsoleCellTest, PageCellsReadPageZeroRowByRow) {
  // A display of its own, so nothing drawn through TheDisplay can get in.
  Display display;
  display.memory[CellOffset(1, 1)] = 'x';
  display.memory[CellOffset(25, 80)] = 'y';
  // A cell in display memory is the character byte followed by its attribute byte, hence the + 1.
  display.memory[CellOffset(25, 80) + 1] = 0x1E;
  // The save page is never shown.
  display.memory[kPageBytes] = 'z';
  ConsoleCells cells;
  PageCells(display, cells);
  // The z was stored where the second page begins, so reading from the wrong page would put it
  // here instead of the x.
  EXPECT_EQ(cells[0].Char.UnicodeChar, L'x');
  // CellOffset counts rows and columns from 1 but the cell array from 0, so row 25, column 80 is
  // index 24 * 80 + 79 = 1999, the last one.
  EXPECT_EQ(cells[24 * 80 + 79].Char.UnicodeChar, L'y');
  EXPECT_EQ(cells[24 * 80 + 79].Attributes, 0x1E);
  // A cell that was never written comes out as a space.
  EXPECT_EQ(cells[1].Char.UnicodeChar, L' ');
}

}  // namespace
}  // namespace bastidy
