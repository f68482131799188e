#include "platform/windows/console_input.h"

#include "platform/cp437.h"
#include "platform/keys.h"

namespace bastidy {

namespace {

constexpr DWORD kCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

// The cursor keys' scan codes with Ctrl held, from Home (71) to Del (83);
// 0 where the BIOS has none.
constexpr std::array<unsigned char, 13> kCtrlCursorKeys = {119, 141, 132, 0,   115, 0,  116,
                                                           0,   117, 145, 118, 146, 147};

bool IsModifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CANCEL:  // Ctrl-Break: the control handler has it
      return true;
    default:
      return false;
  }
}

// The BIOS scan code for a key without a character, with its modifiers;
// 0 when the PC keyboard has none.
unsigned char ExtendedScanCode(WORD scan, DWORD state) {
  bool shift = state & SHIFT_PRESSED, ctrl = state & kCtrl, alt = state & kAlt;
  if (scan >= kScanF1 && scan <= kScanF1 + 9) {  // F1 to F10
    if (alt) return static_cast<unsigned char>(scan + 45);
    if (ctrl) return static_cast<unsigned char>(scan + 35);
    if (shift) return static_cast<unsigned char>(scan + 25);
    return static_cast<unsigned char>(scan);
  }
  if (scan == 87 || scan == 88) {  // F11, F12
    int base = scan == 87 ? 133 : 134;
    return static_cast<unsigned char>(alt ? base + 6 : ctrl ? base + 4 : shift ? base + 2 : base);
  }
  if (scan >= kScanHome && scan <= kScanDelete) {
    if (ctrl) return kCtrlCursorKeys[scan - kScanHome];
    if (alt) return 0;
    if (scan == 76) return 0;  // the keypad's 5 without NumLock
    return static_cast<unsigned char>(scan);
  }
  return 0;
}

// Enter, Esc, Tab and Backspace have their control character; wine's
// console on a terminal reports Esc without it.
char32_t ControlCharacter(const KEY_EVENT_RECORD& record) {
  if (record.uChar.UnicodeChar != 0) return 0;
  switch (record.wVirtualKeyCode) {
    case VK_ESCAPE:
      return 0x1B;
    case VK_RETURN:
      return '\r';
    case VK_TAB:
      return '\t';
    case VK_BACK:
      return '\b';
    default:
      return 0;
  }
}

}  // namespace

std::optional<ConsoleKey> KeyFromRecord(const KEY_EVENT_RECORD& record) {
  if (!record.bKeyDown || IsModifier(record.wVirtualKeyCode)) return std::nullopt;
  ConsoleKey result;
  result.repeat = record.wRepeatCount > 0 ? record.wRepeatCount : 1;
  const DWORD state = record.dwControlKeyState;
  const char32_t character = ControlCharacter(record)
                                 ? ControlCharacter(record)
                                 : static_cast<char32_t>(record.uChar.UnicodeChar);
  const bool altAlone = (state & kAlt) && !(state & kCtrl);

  if (character == 3 && (state & kCtrl)) {
    result.interrupt = true;
    return result;
  }
  if (record.wVirtualKeyCode == VK_TAB && (state & SHIFT_PRESSED)) {
    result.key = ExtendedKey(kScanShiftTab);
    return result;
  }
  // Esc typed twice in quick succession reaches wine's terminal console as
  // Alt with Esc: the Esc at least is kept.
  if (character == 0x1B) {
    result.key = std::string(1, kKeyEsc);
    return result;
  }
  if (character != 0 && altAlone) {
    // Alt and a letter: the letter's own scan code; Alt and a digit of the
    // top row: 120 for 1 to 129 for 0.
    if (character >= '1' && character <= '9') {
      result.key = ExtendedKey(static_cast<unsigned char>(120 + character - '1'));
    } else if (character == '0') {
      result.key = ExtendedKey(129);
    } else if ((character | 0x20) >= 'a' && (character | 0x20) <= 'z') {
      result.key = ExtendedKey(static_cast<unsigned char>(record.wVirtualScanCode));
    } else {
      return std::nullopt;
    }
    return result;
  }
  if (character != 0) {
    if (character < 0x80) {
      result.key = std::string(1, static_cast<char>(character));
    } else if (auto code = UnicodeToCp437(character)) {
      result.key = std::string(1, static_cast<char>(*code));
    } else {
      return std::nullopt;
    }
    return result;
  }
  unsigned char scanCode = ExtendedScanCode(record.wVirtualScanCode, state);
  if (scanCode == 0) return std::nullopt;
  result.key = ExtendedKey(scanCode);
  return result;
}

MouseReport MouseFromRecord(const MOUSE_EVENT_RECORD& record) {
  auto clamp = [](int value, int last) { return value < 0 ? 0 : value > last ? last : value; };
  MouseReport report;
  report.x = clamp(record.dwMousePosition.X, kScreenColumns - 1) * 8;
  report.y = clamp(record.dwMousePosition.Y, kScreenRows - 1) * 8;
  // The wheel's turn sits in the high word; the low bits are the buttons.
  report.buttons = static_cast<int>(
      record.dwButtonState &
      (FROM_LEFT_1ST_BUTTON_PRESSED | RIGHTMOST_BUTTON_PRESSED | FROM_LEFT_2ND_BUTTON_PRESSED));
  return report;
}

int WheelNotches(const MOUSE_EVENT_RECORD& record, int& partial) {
  constexpr int kNotch = WHEEL_DELTA;  // 120
  if (!(record.dwEventFlags & MOUSE_WHEELED)) return 0;
  int turn = static_cast<SHORT>(HIWORD(record.dwButtonState));
  if ((turn > 0 && partial < 0) || (turn < 0 && partial > 0)) partial = 0;
  partial += turn;
  int notches = partial / kNotch;  // toward zero, so the rest keeps its sign
  partial -= notches * kNotch;
  return -notches;
}

CHAR_INFO CellInfo(std::uint8_t code, std::uint8_t attribute) {
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(code));
  cell.Attributes = attribute;
  return cell;
}

void PageCells(const Display& display, ConsoleCells& cells) {
  for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
    cells[i] = CellInfo(display.memory[2 * i], display.memory[2 * i + 1]);
  }
}

}  // namespace bastidy
