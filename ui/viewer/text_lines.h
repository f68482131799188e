// The viewer's copy of a text file: every line as it is shown, stored back to
// back in one buffer with the end offset of each line, so that a file of a
// few hundred thousand lines costs a handful of allocations, not one a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bastidy {

struct TextLines {
  std::string bytes;              // the shown text of every line, back to back
  std::vector<std::size_t> ends;  // ends[i]: one past the last byte of line i + 1

  std::int32_t Count() const { return static_cast<std::int32_t>(ends.size()); }
  // Line number 1 to Count().
  std::string_view Line(std::int32_t number) const;
};

// Appends one line as read, with every tab shown as three blanks and every
// form feed as one blank (no tab stops: a tab is three blanks wherever it is).
void AppendShownLine(TextLines& lines, std::string_view line);

// Reads a file through the line reader in two passes, one that counts its
// lines and one that stores them. When reading fails (the file is missing, a
// line is too long, the file shrank between the passes), the lines read
// before the failure stay in lines and the error is raised afterwards.
// stillLoading, when given, is called every few thousand lines of each pass.
void LoadTextLines(const std::string& name, TextLines& lines,
                   const std::function<void()>& stillLoading = {});

}  // namespace bastidy
