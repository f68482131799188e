// The PC text screen, keyboard and clock as every screen of the program uses
// them: a cursor that writes glyphs into video page 0 in the current
// attribute, a non-blocking key poll, and a tick-counting pause.
#pragma once

#include <string>
#include <string_view>

#include "platform/keys.h"

namespace bastidy {

// Each byte goes as its glyph into the cell at the cursor in the current
// attribute; see console.cpp for the wrap and scroll rules.
void WriteText(std::string_view text);
// Cursor to column 1 of the next row; on row 25 the screen scrolls instead.
void EndLine();
void MoveCursor(int row, int column);
int CursorRow();
int CursorColumn();
void HideCursor();
void ShowCursor();
// Current attribute = (bg mod 8) * 16 + (fg mod 16), + 128 when fg >= 16.
void SetColors(int foreground, int background);
int CurrentAttribute();
void ClearScreen();
int ReadScreenChar(int row, int column);
// "" when no key is waiting, else the oldest key (one character, or NUL and
// a scan code). Never waits.
std::string PollKey();
// Waits for round(seconds * 18.20648193359375) changes of the tick count.
void Delay(double seconds);

// A dialog's input loop found nothing to do in one pass: lets the machine
// rest until input arrives or a few milliseconds pass. Changes no state.
void IdleWait();
// A short fixed pause (about 10 ms) for auto-repeat that does not depend on
// the clock tick.
void BusyPause();

// Puts everything drawn so far on the display now. The display otherwise
// catches up only when the program next looks at its input, so a screen
// calls this before work that can take long, to be seen while it runs.
void PresentScreen();
// Called now and then during long work that reads no input: keys typed
// meanwhile are kept for later, a display that was resized or handed back
// after a stop is drawn again, and Ctrl-C ends the work as it does anywhere.
void KeepScreenAlive();

// Back to the state at program start: attribute 07h, no pending scroll.
// (The display itself is reset by ResetDisplay.)
void ResetConsole();

}  // namespace bastidy
