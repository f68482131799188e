#include "ui/viewer/text_lines.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <new>

#include "organizer/errors.h"
#include "organizer/text_file.h"

namespace bastidy {

std::string_view TextLines::Line(std::int32_t number) const {
  std::size_t index = static_cast<std::size_t>(number - 1);
  std::size_t begin = index == 0 ? 0 : ends[index - 1];
  return std::string_view(bytes).substr(begin, ends[index] - begin);
}

void AppendShownLine(TextLines& lines, std::string_view line) {
  for (char c : line) {
    if (c == '\t') {
      lines.bytes.append(3, ' ');
    } else if (c == '\f') {
      lines.bytes.push_back(' ');
    } else {
      lines.bytes.push_back(c);
    }
  }
  lines.ends.push_back(lines.bytes.size());
}

namespace {

struct FirstPass {
  std::int32_t lines = 0;
  std::size_t bytes = 0;  // the text before the end mark, a size hint
  std::exception_ptr failure;
};

// Counts the lines that can be read before the end of the file or the first
// failure, which is kept for later.
FirstPass CountLines(const std::string& name) {
  FirstPass pass;
  LineReader reader;
  try {
    reader.OpenForReading(name);
    pass.bytes = reader.Text().size();
    while (!reader.AtEndOfFile()) {
      reader.ReadLineView();
      if (pass.lines == std::numeric_limits<std::int32_t>::max()) {
        RaiseError(kOutOfMemory, "more lines than the viewer can number");
      }
      ++pass.lines;
    }
  } catch (const BasicError&) {
    pass.failure = std::current_exception();
  }
  reader.Close();
  return pass;
}

// Stores the first count lines.
void StoreLines(const std::string& name, std::int32_t count, TextLines& lines) {
  LineReader reader;
  reader.OpenForReading(name);
  for (std::int32_t n = 0; n < count; ++n) AppendShownLine(lines, reader.ReadLineView());
  reader.Close();
}

}  // namespace

void LoadTextLines(const std::string& name, TextLines& lines) {
  lines = TextLines{};
  FirstPass first = CountLines(name);
  if (first.lines > 0) {
    try {
      lines.ends.reserve(static_cast<std::size_t>(first.lines));
      lines.bytes.reserve(first.bytes);
      StoreLines(name, first.lines, lines);
    } catch (const std::bad_alloc&) {
      RaiseError(kOutOfMemory, "no room for the lines of " + name);
    }
  }
  if (first.failure) std::rethrow_exception(first.failure);
}

}  // namespace bastidy
