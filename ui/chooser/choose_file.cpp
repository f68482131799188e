#include "ui/chooser/choose_file.h"

#include <algorithm>
#include <vector>

#include "platform/directory_search.h"
#include "platform/drives.h"
#include "platform/video_memory.h"
#include "ui/chooser/file_list.h"
#include "ui/chooser/screen_names.h"
#include "ui/console/console.h"
#include "ui/mouse/mouse.h"
#include "ui/mouse/press_tracker.h"
#include "ui/screen/screen.h"
#include "ui/screen/screen_helpers.h"

namespace bastidy {

namespace {

// Ordinary files and directories.
constexpr int kSearchAttributes = kAttributeArchive | kAttributeDirectory | kAttributeReadOnly;

// The window's top-left corner and what sits on its borders.
constexpr int kWindowRow = 2;
constexpr int kWindowColumn = 2;
constexpr int kPathColumn = 8;
constexpr int kUpArrowColumn = 16;
constexpr int kDownArrowColumn = 17;
constexpr char kArrowUp = '\x18';
constexpr char kArrowDown = '\x19';

constexpr int kFirstListRow = 3;
constexpr int kListColumn = 3;
constexpr int kMaxListRows = 20;
constexpr int kMinWidth = 16;
constexpr int kMinBarEnd = 18;  // the highlight bar covers at least columns 3-18
constexpr int kStepsPerPage = 19;
// A notch of the mouse wheel moves the bar as this many arrow presses, as
// in the viewer.
constexpr int kStepsPerNotch = 3;

// The window never reaches the panel beside it: with its frame and shadow
// left of kChooserPanelColumn it has at most 30 interior columns. The path
// needs six columns besides itself, an entry one blank after it for the bar;
// a path or a name too long for them is shown shortened.
constexpr int kMaxWidth = kChooserPanelColumn - kWindowColumn - 3;
constexpr int kMaxPathCells = kMaxWidth - 6;
constexpr int kMaxEntryCells = kMaxWidth - 1;

// The state of one call.
struct Chooser {
  std::string mask;
  std::vector<std::string> rows;  // each entry as it reads on its row
  int height = 0;                 // rows given to DrawWindow
  int width = 0;                  // interior columns
  int barEnd = kMinBarEnd;        // last column of the highlight bar
  int listTop = 1;
  int listCursor = 1;
  bool rebuild = false;

  int Count() const { return static_cast<int>(rows.size()); }
  int ListRows() const { return height - 1; }
  int BottomRow() const { return kWindowRow + height; }
  int Highlighted() const { return listTop + listCursor - 1; }
};

enum class Next { kBrowse, kClose };

// An entry as it reads on its row, in at most cells characters: names too
// long are shortened, a directory's inside its brackets.
std::string EntryAsItReads(const FileEntry& entry, int cells) {
  if (entry.kind == DriveEntryKind || entry.kind == NoFilesKind) return entry.text;
  std::string name = ScreenName(entry.text);
  auto room = static_cast<std::size_t>(cells);
  if (entry.kind & kDirectoryKindBit) return "[" + ShortenName(name, room - 2) + "]";
  return ShortenName(name, room);
}

void Layout(Chooser& c, const std::string& path) {
  c.rows.clear();
  int longest = 0;
  for (const FileEntry& entry : FileList) {
    c.rows.push_back(EntryAsItReads(entry, kMaxEntryCells));
    longest = std::max(longest, static_cast<int>(c.rows.back().size()));
  }
  c.height = std::min(c.Count() + 1, kMaxListRows + 1);
  c.width = std::max({static_cast<int>(path.size()) + 6, kMinWidth, longest + 1});
  c.barEnd = std::max(kMinBarEnd, kListColumn + longest);
}

// Draws the row of the bar, highlighted (the dialog colours swapped) or
// plain, as far as the bar reaches.
void DrawCurrentRow(const Chooser& c, bool highlight) {
  PointerHidden hidden;
  MoveCursor(kFirstListRow + c.listCursor - 1, kListColumn);
  if (highlight) {
    SetColors(DialogBg, DialogFg);
  } else {
    SetColors(DialogFg, DialogBg);
  }
  WriteText(c.rows[c.Highlighted() - 1]);
  while (CursorColumn() <= c.barEnd) WriteText(" ");
  if (highlight) SetColors(DialogFg, DialogBg);
}

void Build(Chooser& c) {
  if (!c.rebuild) SaveScreen();
  BuildFileList(c.mask, kSearchAttributes);
  if (c.rebuild) RestoreScreen();
  std::string path = ScreenPath(CurrentPath(), kMaxPathCells);
  Layout(c, path);

  MoveCursor(kWindowRow, kWindowColumn);
  DrawWindow(c.height, c.width, 1, 2, std::string(1, kCloseBoxGlyph));
  {
    PointerHidden hidden;
    MoveCursor(kWindowRow, kPathColumn);
    WriteText(path);
    MoveCursor(c.BottomRow(), kUpArrowColumn);
    WriteText(std::string{kArrowUp, kArrowDown});
  }
  for (int k = 1; k <= c.ListRows(); ++k) {
    MoveCursor(kWindowRow + k, kListColumn);
    HideCursor();
    WriteText(c.rows[k - 1]);
  }
  if (MousePresent == 1) MouseShow();

  c.listTop = 1;
  c.listCursor = 1;
  DrawCurrentRow(c, true);
  // A listing acts only on presses made on it, not on the rest of the
  // double-click that entered its directory.
  IgnoreEarlierPresses();
}

void Rebuild(Chooser& c) {
  c.rebuild = true;
  Build(c);
}

int ListAttribute() {
  return 16 * DialogBg + DialogFg;
}

void StepDown(Chooser& c) {
  if (c.listCursor < c.ListRows()) {
    DrawCurrentRow(c, false);
    ++c.listCursor;
  } else if (c.Highlighted() < c.Count()) {
    DrawCurrentRow(c, false);
    ScrollWindowUp(1, kFirstListRow, kListColumn, c.BottomRow() - 1, c.barEnd, ListAttribute());
    ++c.listTop;
  }
}

void StepUp(Chooser& c) {
  if (c.listCursor > 1) {
    DrawCurrentRow(c, false);
    --c.listCursor;
  } else if (c.Highlighted() > 1) {
    DrawCurrentRow(c, false);
    ScrollWindowDown(1, kFirstListRow, kListColumn, c.BottomRow() - 1, c.barEnd, ListAttribute());
    --c.listTop;
  }
}

void Steps(Chooser& c, void (*step)(Chooser&), int count) {
  for (int i = 0; i < count; ++i) step(c);
  DrawCurrentRow(c, true);
}

// Acts on the highlighted entry: a file closes the chooser with its name; a
// directory, a drive or the placeholder lists again.
Next Select(Chooser& c, std::string& result) {
  FileEntry entry = FileList[c.Highlighted() - 1];
  if (entry.kind == NoFilesKind) {
    Rebuild(c);
    return Next::kBrowse;
  }
  if (entry.kind == DriveEntryKind) {
    int drive = entry.text[2] - 'A';  // «[-C-]» is drive 2
    if (ProbeDrive(drive) != kDriveNotReady) SelectDrive(drive);
    Rebuild(c);
    return Next::kBrowse;
  }
  result = entry.text;
  if (entry.kind & kDirectoryKindBit) {
    // A directory that cannot be entered is listed again, like a drive that
    // does not answer: the current directory stays as it was.
    EnterDirectory(result);
    Rebuild(c);
    return Next::kBrowse;
  }
  return Next::kClose;
}

Next HandleKey(Chooser& c, const std::string& key, std::string& result) {
  if (key == ExtendedKey(kScanPgDn) || key == ExtendedKey(kScanEnd)) {
    Steps(c, StepDown, kStepsPerPage);
  } else if (key == ExtendedKey(kScanPgUp) || key == ExtendedKey(kScanHome)) {
    Steps(c, StepUp, kStepsPerPage);
  } else if (key == ExtendedKey(kScanDown)) {
    Steps(c, StepDown, 1);
  } else if (key == ExtendedKey(kScanUp)) {
    Steps(c, StepUp, 1);
  } else if (key == std::string(1, kKeyEsc)) {
    result.clear();
    return Next::kClose;
  } else if (key == std::string(1, kKeyEnter)) {
    return Select(c, result);
  }
  return Next::kBrowse;
}

// The left button went down on a list row: the bar follows it there, and a
// release on that row selects. Dragged off the row with the button down, the
// row loses its highlight and the press ends without any key being handled.
Next ListPress(Chooser& c, std::string& result) {
  DrawCurrentRow(c, false);
  c.listCursor = MouseRow - kFirstListRow + 1;
  DrawCurrentRow(c, true);
  if (FollowPress({MouseRow, kListColumn, c.barEnd})) {
    MouseHide();
    return Select(c, result);
  }
  DrawCurrentRow(c, false);
  return Next::kBrowse;
}

// The left button went down on the close box: it shows "*" while held there;
// a release closes, and dragging off puts the box back.
Next CloseBoxPress(std::string& result) {
  MouseHide();
  DrawCloseBox(true);
  MouseShow();
  if (FollowPress(kCloseBoxArea)) {
    MouseHide();
    result.clear();
    return Next::kClose;
  }
  DrawCloseBox(false);
  return Next::kBrowse;
}

// What one look at the mouse leaves for the rest of the pass.
enum class MouseOutcome {
  kNothing,   // no press on anything that answers: the keyboard is polled
  kArrowKey,  // a scroll arrow: its key is handled like a typed one
  kNextPass,  // a press or a turn of the wheel was handled
  kClose,
};

// A press on the close box or a list row is handled here; a press on a
// scroll arrow becomes that arrow's key in key.
MouseOutcome PollMouse(Chooser& c, std::string& key, std::string& result) {
  MouseStatus();
  if (MouseLeftDown != 1) {
    if (MouseWheel == 0) return MouseOutcome::kNothing;
    // The wheel moves the bar as the arrow keys do, and so the list.
    int notches = MouseWheel < 0 ? -MouseWheel : MouseWheel;
    Steps(c, MouseWheel < 0 ? StepUp : StepDown, notches * kStepsPerNotch);
    return MouseOutcome::kNextPass;
  }
  if (PointerOn(kCloseBoxArea)) {
    return CloseBoxPress(result) == Next::kClose ? MouseOutcome::kClose : MouseOutcome::kNextPass;
  }
  if (MouseRow == c.BottomRow() &&
      (MouseColumn == kUpArrowColumn || MouseColumn == kDownArrowColumn)) {
    ArrowStep step = HeldArrowStep();
    if (step == ArrowStep::kWait) return MouseOutcome::kNextPass;
    key = ExtendedKey(MouseColumn == kUpArrowColumn ? kScanUp : kScanDown);
    // Repeating, at most one step a clock tick while the button stays down.
    if (step == ArrowStep::kRepeat) Delay(0.05);
    return MouseOutcome::kArrowKey;
  }
  if (MouseRow >= kFirstListRow && MouseRow < c.BottomRow() && MouseColumn >= kListColumn &&
      MouseColumn < c.barEnd) {
    return ListPress(c, result) == Next::kClose ? MouseOutcome::kClose : MouseOutcome::kNextPass;
  }
  return MouseOutcome::kNothing;
}

void Close() {
  RestoreScreen();
  SetColors(ScreenFg, ScreenBg);
}

}  // namespace

void ChooseFile(const std::string& mask, std::string& result) {
  Chooser c;
  c.mask = mask;
  Build(c);
  for (;;) {
    std::string key;
    MouseOutcome mouse = MousePresent == 1 ? PollMouse(c, key, result) : MouseOutcome::kNothing;
    if (mouse == MouseOutcome::kClose) break;
    if (mouse == MouseOutcome::kNextPass) continue;
    if (mouse == MouseOutcome::kNothing) {
      key = PollKey();
      if (key.empty()) {
        IdleWait();
        continue;
      }
    }
    if (HandleKey(c, key, result) == Next::kClose) break;
  }
  Close();
}

}  // namespace bastidy
