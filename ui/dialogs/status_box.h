// A titled, framed panel of text lines drawn at the cursor; it is not saved
// or removed, and stays on the screen until later drawing covers it.
#pragma once

#include <string>
#include <vector>

namespace bastidy {

// Draws the box with its top-left corner at the cursor: the title centred on
// the first row, a divider, then each of lines on a row of its own. The box
// is one column wider than the longest line. Returns at once with the cursor
// hidden and back at that corner, and the colours ScreenFg on ScreenBg.
void StatusBox(const std::string& title, const std::vector<std::string>& lines);

}  // namespace bastidy
