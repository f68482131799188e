// What the Win32 console reports, in the form the console services use:
// input records as PC keys and mouse driver states, page 0's cells as the
// console's character-and-attribute cells.
//
// Pure functions of the records, so that recorded input can be replayed in
// tests without a console.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/console_backend.h"
#include "platform/video_memory.h"

namespace bastidy {

struct ConsoleKey {
  std::string key;         // one character, or NUL and a scan code
  bool interrupt = false;  // Ctrl-C
  int repeat = 1;          // how many times the key was typed
};

// The PC key for a key event: none for a release, a lone modifier or a key
// the PC keyboard has no code for. A key without a character gives NUL and
// its BIOS scan code, with the BIOS codes for Shift, Ctrl and Alt with the
// function and cursor keys; Alt with a letter gives NUL and the letter's
// scan code, as the BIOS does.
std::optional<ConsoleKey> KeyFromRecord(const KEY_EVENT_RECORD& record);

// The pointer and buttons after a mouse event, in mouse driver units: the
// console counts cells from 0 at the top left, the driver 8 units a cell;
// its button bits (left, right, middle) are the driver's.
MouseReport MouseFromRecord(const MOUSE_EVENT_RECORD& record);

// The wheel notches of a mouse event, in the report's sense (positive toward
// the user). For MOUSE_WHEELED the high word of the button state holds the
// turn in 120ths of a notch, positive away from the user; a fine-grained
// wheel turns less than a notch at a time, so what is left over is kept in
// partial for the events after (a turn back starts afresh). 0 for every
// other event, the sideways wheel's included.
int WheelNotches(const MOUSE_EVENT_RECORD& record, int& partial);

// One cell of page 0 as the console shows it: the glyph of code page 437 as
// a UTF-16 character, and the attribute byte as it is, since the console's
// text attribute has the bits of the video memory's. The blink bit is the
// console's bright background, as on a VGA with blinking switched off.
CHAR_INFO CellInfo(std::uint8_t code, std::uint8_t attribute);

using ConsoleCells = std::array<CHAR_INFO, kScreenRows * kScreenColumns>;
// All of page 0.
void PageCells(const Display& display, ConsoleCells& cells);

}  // namespace bastidy
