// The file chooser: a modal window that lists the current directory and the
// drive letters, enters directories and switches drives inside itself, and
// hands back the bare name of the file the user picks.
#pragma once

#include <string>

namespace bastidy {

// Where the panel that the caller shows beside the chooser begins (the
// first column of the main driver's "Choose a PowerBASIC Source File" box):
// however long the names and the current directory's path, the window and
// its shadow end left of it. Names and a path too long for the room are
// shown shortened; the name handed back is whole, and so is the directory
// that stays current.
constexpr int kChooserPanelColumn = 35;

// Lists the entries that match mask (the caller passes "*.*"). result gets
// the chosen file's name, to be opened by that name in the current
// directory, which is the file's own; or "" when the user cancels, and the
// last directory entered stays current. The screen under the window comes
// back when it closes, and the colours are ScreenFg on ScreenBg.
void ChooseFile(const std::string& mask, std::string& result);

}  // namespace bastidy
