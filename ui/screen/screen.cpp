/*
 * Draws framed windows through the console's cursor, colour and text calls, while page copies and
 * rectangle scrolls work directly on the bytes of TheDisplay. Drawing, saving, restoring and
 * scrolling keep the pointer hidden throughout; CopyVideoPage leaves that to its callers. Windows
 * take whatever DialogFg and DialogBg hold at that moment. There is a single save page, so a
 * second SaveScreen replaces the copy that RestoreScreen would bring back.
 */
#include "ui/screen/screen.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/console_backend.h"
#include "platform/video_memory.h"
#include "ui/console/console.h"
#include "ui/mouse/mouse.h"

namespace bastidy {

int VideoSegment = kSegmentColour;
int ScreenFg = 15;
int ScreenBg = 1;
int DialogFg = 0;
int DialogBg = 7;

namespace {

struct FrameGlyphs {
  char topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal, beforeTitle, afterTitle;
};

constexpr std::array<FrameGlyphs, 3> kFrames = {{
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    {'\xDA', '\xBF', '\xC0', '\xD9', '\xB3', '\xC4', '\xB4', '\xC3'},
    {'\xC9', '\xBB', '\xC8', '\xBC', '\xBA', '\xCD', '\xB5', '\xC6'},
}};

// Redraws one cell in the shadow colours, keeping the character it shows;
// control codes and blanks become plain blanks.
void ShadowCell(int row, int column) {
  // The character is read first because the write below replaces it. Attribute 0x08 splits into
  // foreground 8 (low four bits) and background 0 (high bits).
  int code = ReadScreenChar(row, column);
  MoveCursor(row, column);
  SetColors(kShadowAttribute & 0x0F, kShadowAttribute >> 4);
  WriteText(std::string(1, code <= 32 ? ' ' : static_cast<char>(code)));
  // DrawWindow writes its next interior row right after this, so the dialog colours must be back
  // by then.
  SetColors(DialogFg, DialogBg);
}

void FillRow(std::uint8_t* page, int row, int left, int right, int attribute) {
  for (int c = left; c <= right; ++c) {
    page[CellOffset(row, c)] = ' ';
    page[CellOffset(row, c) + 1] = static_cast<std::uint8_t>(attribute);
  }
}

void CopyRow(std::uint8_t* page, int from, int to, int left, int right) {
  // Each cell takes two bytes, character then attribute, hence the doubled count.
  std::memmove(page + CellOffset(to, left), page + CellOffset(from, left), (right - left + 1) * 2);
}

// The video service's rectangle scroll: a count of 0, or one at least the
// rectangle's height, blanks all of it.
void ScrollRectangle(int lines, int top, int left, int bottom, int right, int attribute, bool up) {
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, 1, kScreenRows);
  left = std::clamp(left, 1, kScreenColumns);
  right = std::clamp(right, 1, kScreenColumns);
  if (top > bottom || left > right) return;
  PointerHidden hidden;
  std::uint8_t* page = TheDisplay.memory.data();
  int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) {
    for (int r = top; r <= bottom; ++r) FillRow(page, r, left, right, attribute);
    return;
  }
  if (up) {
    // Working from the top reads each source row before it is overwritten: for rows 3-22 up by 1,
    // row 4 goes to 3 and so on to 22 into 21, then row 22 is blanked.
    for (int r = top; r + lines <= bottom; ++r) CopyRow(page, r + lines, r, left, right);
    for (int r = bottom - lines + 1; r <= bottom; ++r) FillRow(page, r, left, right, attribute);
  } else {
    // Moving down has to start at the bottom, or the top rows would be copied again and again.
    for (int r = bottom; r - lines >= top; --r) CopyRow(page, r - lines, r, left, right);
    for (int r = top; r < top + lines; ++r) FillRow(page, r, left, right, attribute);
  }
}

}  // namespace

int VideoSegmentOf() {
  VideoSegment = Backend().VideoMode() == 7 ? kSegmentMonochrome : kSegmentColour;
  return VideoSegment;
}

void CopyVideoPage(int from, int to) {
  VideoSegmentOf();
  // memcpy does not allow overlap, so from and to must be different pages.
  std::memcpy(TheDisplay.memory.data() + to * kPageBytes,
              TheDisplay.memory.data() + from * kPageBytes, kPageBytes);
}

void SaveScreen() {
  PointerHidden hidden;
  CopyVideoPage(0, 1);
}

void RestoreScreen() {
  PointerHidden hidden;
  CopyVideoPage(1, 0);
}

void DrawWindow(int height, int width, int frame, int shadow, const std::string& title) {
  const FrameGlyphs& g = kFrames[std::clamp(frame, 0, 2)];
  PointerHidden hidden;
  int r0 = CursorRow();
  int c0 = CursorColumn();
  SetColors(DialogFg, DialogBg);
  HideCursor();
  bool shadowed = shadow == 2;

  std::string horizontal(static_cast<std::size_t>(std::max(width, 0)), g.horizontal);
  MoveCursor(r0, c0);
  WriteText(std::string(1, g.topLeft) + horizontal + g.topRight);

  std::string interior = std::string(1, g.vertical) +
                         std::string(static_cast<std::size_t>(std::max(width, 0)), ' ') +
                         g.vertical;
  for (int r = r0 + 1; r <= r0 + height - 1; ++r) {
    MoveCursor(r, c0);
    WriteText(interior);
    // The right border is at c0 + width + 1 and the shadow one column beyond it: with c0 2 and
    // width 75, columns 78 and 79.
    if (shadowed) ShadowCell(r, c0 + width + 2);
  }

  MoveCursor(r0 + height, c0);
  WriteText(std::string(1, g.bottomLeft) + horizontal + g.bottomRight);
  if (shadowed) {
    ShadowCell(r0 + height, c0 + width + 2);
    for (int c = c0 + 1; c <= c0 + width + 2; ++c) ShadowCell(r0 + height + 1, c);
  }

  SetColors(DialogFg, DialogBg);
  if (!title.empty()) {
    MoveCursor(r0, c0 + 2);
    // The title overwrites the border and is not cut to width. With c0 2 its first character lands
    // in column 5, the cell of the close box.
    WriteText(std::string(1, g.beforeTitle) + title + g.afterTitle);
  }
  MoveCursor(r0 + 1, c0 + 1);
}

void ScrollWindowUp(int lines, int top, int left, int bottom, int right, int attribute) {
  ScrollRectangle(lines, top, left, bottom, right, attribute, true);
}

void ScrollWindowDown(int lines, int top, int left, int bottom, int right, int attribute) {
  ScrollRectangle(lines, top, left, bottom, right, attribute, false);
}

void ResetScreenState() {
  VideoSegment = kSegmentColour;
  ScreenFg = 15;
  ScreenBg = 1;
  DialogFg = 0;
  DialogBg = 7;
}

}  // namespace bastidy
