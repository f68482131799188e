// Video memory access, the one saved copy of the screen, framed windows with
// a drop shadow, and rectangle scrolls.
#pragma once

#include <string>

namespace bastidy {

constexpr int kSegmentColour = 0xB800;
constexpr int kSegmentMonochrome = 0xB000;
constexpr int kShadowAttribute = 0x08;

// The segment of text video memory: B000h on a monochrome display (video
// mode 7), else B800h. Stores it in VideoSegment and returns it.
int VideoSegmentOf();
extern int VideoSegment;

// The colour scheme, chosen once at start-up.
extern int ScreenFg;
extern int ScreenBg;
extern int DialogFg;
extern int DialogBg;

void SaveScreen();     // page 0 over the save page (page 1)
void RestoreScreen();  // the save page back over page 0; the copy stays
void CopyVideoPage(int from, int to);

// Draws a window whose top-left corner is the cursor cell: bottom border on
// row r0 + height, width interior columns, frame style 0 (blank), 1 (single)
// or 2 (double), shadow 0 or 2, and a title on the top border ("" for none).
// Leaves the cursor on the first interior cell, hidden, in DialogFg/DialogBg.
void DrawWindow(int height, int width, int frame, int shadow, const std::string& title);

// Move rows top..bottom, columns left..right up (or down) by lines rows;
// freed rows become spaces in attribute; lines 0 blanks the rectangle.
void ScrollWindowUp(int lines, int top, int left, int bottom, int right, int attribute);
void ScrollWindowDown(int lines, int top, int left, int bottom, int right, int attribute);

// Program-start values: colour scheme 15 on 1 / 0 on 7, segment B800h.
void ResetScreenState();

}  // namespace bastidy
