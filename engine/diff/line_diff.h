// The lines that differ between two texts, as the hunks of a unified diff
// with three lines of context; text_compare prints them.
#pragma once

#include <string_view>

namespace bastidy {

class LineDiffSink {
 public:
  virtual ~LineDiffSink() = default;
  // "@@ -a,b +c,d @@", possibly followed by more text.
  virtual void Hunk(std::string_view header) = 0;
  // origin ' ' for context, '-' removed, '+' added; content ends in "\n",
  // except for the last line of a text that has no line end there.
  virtual void Line(char origin, std::string_view content) = 0;
};

// Both texts are lines ending in "\n", the last one perhaps not. Raises 7 when the texts
// cannot be compared, 68 when the library that compares them cannot be
// loaded.
void DiffLines(std::string_view before, std::string_view after, LineDiffSink& sink);

}  // namespace bastidy
