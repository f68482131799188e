// The read-only viewer: a text file in a large framed window, moved through
// line by line, page by page, to either end and sideways in steps of five
// columns, by keyboard or mouse. The screen is put back when it closes.
#pragma once

#include <string>

namespace bastidy {

// Shows the file until the user presses Esc, clicks "ESC=Exit" or clicks the
// close box. textColor (0-15) is the text's colour on DialogBg. A file that
// cannot be read is subject to the error policy: with IgnoreErrors on, the
// viewer shows the lines read before the failure (none for a missing file).
void ViewTextFile(const std::string& name, int textColor);

}  // namespace bastidy
