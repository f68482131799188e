#include "ui/viewer/view_text_file.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "text/errors.h"
#include "ui/console/console.h"
#include "ui/mouse/mouse.h"
#include "ui/mouse/press_tracker.h"
#include "ui/screen/screen.h"
#include "ui/screen/screen_helpers.h"
#include "ui/viewer/text_lines.h"

namespace bastidy {

namespace {

// The text area inside the frame: rows 3-22, columns 3-77.
constexpr int kTextTop = 3;
constexpr int kTextBottom = 22;
constexpr int kTextLeft = 3;
constexpr int kTextRight = 77;
constexpr int kTextRows = kTextBottom - kTextTop + 1;
constexpr int kTextColumns = kTextRight - kTextLeft + 1;

constexpr int kColumnStep = 5;
// A notch of the mouse wheel moves the text as this many Up or Down presses.
constexpr int kLinesPerNotch = 3;
constexpr int kLastColumnOffset = 71;

constexpr int kGlyphRow = 23;  // the frame's bottom border
constexpr int kStatusRow = 25;

// Longer names would push the key labels out of the columns the mouse
// areas below expect.
constexpr std::size_t kNameRoom = 34;

enum class Command { kNone, kUp, kDown, kPgUp, kPgDn, kHome, kEnd, kLeft, kRight, kEsc, kCloseBox };

struct ScrollGlyph {
  int row;
  int column;
  Command command;
};

// The arrows in the bottom border and their twins in the status line.
constexpr ScrollGlyph kScrollGlyphs[] = {
    {kGlyphRow, 75, Command::kUp},    {kStatusRow, 42, Command::kUp},
    {kGlyphRow, 76, Command::kDown},  {kStatusRow, 43, Command::kDown},
    {kGlyphRow, 73, Command::kRight}, {kStatusRow, 45, Command::kRight},
    {kGlyphRow, 74, Command::kLeft},  {kStatusRow, 44, Command::kLeft},
};

struct Label {
  int first;
  int last;
  std::string_view text;
  Command command;
};

constexpr Label kLabels[] = {
    {47, 50, "PgUp", Command::kPgUp},    {52, 55, "PgDn", Command::kPgDn},
    {58, 61, "Home", Command::kHome},    {64, 66, "End", Command::kEnd},
    {70, 77, "ESC=Exit", Command::kEsc},
};

struct Viewer {
  TextLines lines;
  std::int32_t TopLine = 1;
  int ColumnOffset = 1;
  int TextColor = 0;

  std::int32_t TextLineCount() const { return lines.Count(); }
  int TextAttribute() const { return 16 * DialogBg + TextColor; }
};

std::string ShownName(const std::string& name) {
  return name.substr(0, std::min(name.size(), kNameRoom));
}

void DrawFrame() {
  MoveCursor(2, 2);
  DrawWindow(21, 75, 1, 2, std::string(1, kCloseBoxGlyph));
  HidePointer();
  WriteAt(kGlyphRow, 73, "\x1A\x1B\x18\x19");  // right, left, up, down
  ShowPointer();
}

void ShowReadingLine(const std::string& name, int textColor) {
  HidePointer();
  HideCursor();
  WriteAt(kStatusRow, 2, " Reading " + ShownName(name) + "...");
  SetColors(textColor, DialogBg);
  WriteText(std::string(static_cast<std::size_t>(78 - CursorColumn() + 1), ' '));
  ShowPointer();
}

std::string StatusLine(const std::string& name) {
  std::string line = ShownName(name) + '\xB3';
  line.resize(35, ' ');
  line += "Keys: ";
  line += "\x18\x19\x1B\x1A";  // up, down, left, right
  line += " PgUp PgDn  Home  End   ESC=Exit   ";
  return line;
}

void DrawStatusLine(const std::string& name) {
  HidePointer();
  SetColors(DialogFg, DialogBg);
  HideCursor();
  WriteAt(kStatusRow, 1, StatusLine(name));
  ShowPointer();
}

void DrawLabel(const Label& label, bool pressed) {
  if (pressed) {
    SetColors(DialogBg, DialogFg);
  } else {
    SetColors(DialogFg, DialogBg);
  }
  WriteAt(kStatusRow, label.first, label.text);
}

// Writes the part of line number that the view shows, from column 3 of row.
void WriteTextRow(const Viewer& v, int row, std::int32_t number) {
  std::string_view line = v.lines.Line(number);
  std::size_t first = static_cast<std::size_t>(v.ColumnOffset - 1);
  if (line.size() <= first) return;
  WriteAt(row, kTextLeft, line.substr(first, kTextColumns));
}

void DrawPage(Viewer& v) {
  SetColors(v.TextColor, DialogBg);
  std::int32_t count = v.TextLineCount();
  if (v.TopLine > count - (kTextRows - 1)) v.TopLine = count - (kTextRows - 1);
  if (v.TopLine < 1) v.TopLine = 1;
  std::int32_t number = v.TopLine;
  for (int row = kTextTop; row <= kTextBottom && number <= count; ++row, ++number) {
    WriteTextRow(v, row, number);
  }
  ShowPointer();
}

// Page moves, end moves and sideways moves clear the text area and draw it
// again at the new position.
void Redraw(Viewer& v, std::int32_t topLine, int columnOffset) {
  HidePointer();
  ScrollWindowDown(0, kTextTop, kTextLeft, kTextBottom, kTextRight, v.TextAttribute());
  v.TopLine = topLine;
  v.ColumnOffset = columnOffset;
  DrawPage(v);
}

// Carries out one command; true when the viewer is to close.
bool Carry(Viewer& v, Command command) {
  std::int32_t count = v.TextLineCount();
  // Whether a line lies below the last text row (a difference, so that no
  // sum can overflow).
  bool moreBelow = count - v.TopLine >= kTextRows;
  switch (command) {
    case Command::kDown:
      if (moreBelow) {
        SetColors(v.TextColor, DialogBg);
        HidePointer();
        ScrollWindowUp(1, kTextTop, kTextLeft, kTextBottom, kTextRight, v.TextAttribute());
        ++v.TopLine;
        WriteTextRow(v, kTextBottom, v.TopLine + (kTextRows - 1));
        ShowPointer();
      }
      break;
    case Command::kUp:
      if (v.TopLine >= 2) {
        SetColors(v.TextColor, DialogBg);
        HidePointer();
        ScrollWindowDown(1, kTextTop, kTextLeft, kTextBottom, kTextRight, v.TextAttribute());
        --v.TopLine;
        WriteTextRow(v, kTextTop, v.TopLine);
        ShowPointer();
      }
      break;
    case Command::kPgDn:
      if (moreBelow) Redraw(v, v.TopLine + kTextRows, v.ColumnOffset);
      break;
    case Command::kPgUp:
      if (v.TopLine != 1)
        Redraw(v, std::max<std::int32_t>(v.TopLine - kTextRows, 1), v.ColumnOffset);
      break;
    case Command::kHome:
      if (v.TopLine != 1) Redraw(v, 1, v.ColumnOffset);
      break;
    case Command::kEnd:
      if (moreBelow) Redraw(v, count - (kTextRows - 1), v.ColumnOffset);
      break;
    case Command::kRight:
      if (v.ColumnOffset < kLastColumnOffset) Redraw(v, v.TopLine, v.ColumnOffset + kColumnStep);
      break;
    case Command::kLeft:
      if (v.ColumnOffset > 1) Redraw(v, v.TopLine, v.ColumnOffset - kColumnStep);
      break;
    case Command::kEsc:
      HidePointer();
      return true;
    case Command::kCloseBox:
      return true;
    case Command::kNone:
      break;
  }
  return false;
}

Command CommandForKey(const std::string& key) {
  if (key.size() == 1 && key[0] == kKeyEsc) return Command::kEsc;
  if (key.size() != 2 || key[0] != '\0') return Command::kNone;
  switch (static_cast<unsigned char>(key[1])) {
    case kScanUp:
      return Command::kUp;
    case kScanDown:
      return Command::kDown;
    case kScanPgUp:
      return Command::kPgUp;
    case kScanPgDn:
      return Command::kPgDn;
    case kScanHome:
      return Command::kHome;
    case kScanEnd:
      return Command::kEnd;
    case kScanLeft:
      return Command::kLeft;
    case kScanRight:
      return Command::kRight;
    default:
      return Command::kNone;
  }
}

// A press on a scroll glyph steps at once; held past the repeat delay, the
// glyph steps once a pass, and the pause before each step sets the repeat
// rate (vertical steps a short busy pause, sideways steps two ticks).
Command ScrollGlyphCommand() {
  for (const ScrollGlyph& glyph : kScrollGlyphs) {
    if (!PointerOn({glyph.row, glyph.column, glyph.column})) continue;
    ArrowStep step = HeldArrowStep();
    if (step == ArrowStep::kWait) return Command::kNone;
    if (step == ArrowStep::kRepeat) {
      if (glyph.command == Command::kUp || glyph.command == Command::kDown) {
        BusyPause();
      } else {
        Delay(0.1);
      }
    }
    return glyph.command;
  }
  return Command::kNone;
}

// A label acts when the button is released over it; dragging off it while
// the button is held cancels, and the pointer's new place is tested further.
Command LabelCommand() {
  for (const Label& label : kLabels) {
    const ScreenArea area{kStatusRow, label.first, label.last};
    if (!PointerOn(area)) continue;
    HidePointer();
    DrawLabel(label, true);
    ShowPointer();
    if (FollowPress(area)) {
      HidePointer();
      DrawLabel(label, false);
      ShowPointer();
      return label.command;
    }
    DrawLabel(label, false);
  }
  return Command::kNone;
}

Command CloseBoxCommand() {
  if (!PointerOn(kCloseBoxArea)) return Command::kNone;
  HidePointer();
  DrawCloseBox(true);
  ShowPointer();
  if (FollowPress(kCloseBoxArea)) return Command::kCloseBox;
  DrawCloseBox(false);
  return Command::kNone;
}

// The mouse's command; wheel gets the notches the wheel turned, which count
// only while the left button is up.
Command MouseCommand(int& wheel) {
  MouseStatus();
  wheel = MouseLeftDown == 1 ? 0 : MouseWheel;
  if (MouseLeftDown != 1) return Command::kNone;
  Command command = ScrollGlyphCommand();
  if (command == Command::kNone) command = LabelCommand();
  if (command == Command::kNone) command = CloseBoxCommand();
  return command;
}

// Every notch moves the text as kLinesPerNotch presses of Up or Down do.
void TurnWheel(Viewer& v, int notches) {
  Command step = notches < 0 ? Command::kUp : Command::kDown;
  int presses = (notches < 0 ? -notches : notches) * kLinesPerNotch;
  for (int i = 0; i < presses; ++i) Carry(v, step);
}

void Load(const std::string& name, Viewer& v) {
  try {
    // A large file takes a while: the display stays up to date meanwhile,
    // and keys typed are kept for the first page.
    LoadTextLines(name, v.lines, KeepScreenAlive);
  } catch (const BasicError&) {
    // With errors ignored the failed read is skipped: the viewer goes on
    // with what was read before it, possibly nothing.
    if (!IgnoreErrors) throw;
  }
}

}  // namespace

void ViewTextFile(const std::string& name, int textColor) {
  Viewer v;
  v.TextColor = textColor;
  SaveScreen();
  DrawFrame();
  ShowReadingLine(name, textColor);
  PresentScreen();
  Load(name, v);
  DrawStatusLine(name);
  DrawPage(v);
  IgnoreEarlierPresses();

  // Keys typed while the file was loading are not discarded: they are the
  // first commands once the page is shown.
  for (;;) {
    Command command = Command::kNone;
    bool held = false;
    if (MousePresent == 1) {
      int wheel = 0;
      command = MouseCommand(wheel);
      held = MouseLeftDown == 1;
      if (wheel != 0) {
        TurnWheel(v, wheel);
        continue;
      }
    }
    if (command == Command::kNone) {
      std::string key = PollKey();
      if (!key.empty()) {
        command = CommandForKey(key);
      } else if (!held) {
        IdleWait();
      }
    }
    if (Carry(v, command)) break;
  }

  RestoreScreen();
  v.lines = TextLines{};
  SetColors(ScreenFg, ScreenBg);
}

}  // namespace bastidy
