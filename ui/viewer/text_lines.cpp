/*
 * Loads a text file into one byte buffer with line end offsets, and hands lines back as views into
 * that buffer. Counting keeps its error instead of passing it on, so the lines before it can still
 * be stored; only then is it rethrown. A view from Line holds only until the buffer next changes.
 */
#include "ui/viewer/text_lines.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <new>

#include "text/errors.h"
#include "text/text_file.h"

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
  // An empty line repeats the previous offset, so it still counts as a line.
  lines.ends.push_back(lines.bytes.size());
}

namespace {

// How many lines each pass reads between two calls of stillLoading.
constexpr std::int32_t kLinesPerProgressCall = 4096;

void Progress(std::int32_t linesRead, const std::function<void()>& stillLoading) {
  // Calling an empty std::function would throw, hence the first test.
  if (stillLoading && linesRead % kLinesPerProgressCall == 0) stillLoading();
}

struct FirstPass {
  std::int32_t lines = 0;
  std::size_t bytes = 0;  // the text before the end mark, a size hint
  std::exception_ptr failure;
};

// Counts the lines that can be read before the end of the file or the first
// failure, which is kept for later.
FirstPass CountLines(const std::string& name, const std::function<void()>& stillLoading) {
  FirstPass pass;
  LineReader reader;
  try {
    reader.OpenForReading(name);
    pass.bytes = reader.Text().size();
    while (!reader.AtEndOfFile()) {
      reader.ReadLineView();
      // Tested before the increment, which would otherwise overflow a signed integer.
      if (pass.lines == std::numeric_limits<std::int32_t>::max()) {
        RaiseError(kOutOfMemory, "more lines than the viewer can number");
      }
      ++pass.lines;
      Progress(pass.lines, stillLoading);
    }
  } catch (const BasicError&) {
    pass.failure = std::current_exception();
  }
  reader.Close();
  return pass;
}

// Stores the first count lines.
void StoreLines(const std::string& name, std::int32_t count, TextLines& lines,
                const std::function<void()>& stillLoading) {
  LineReader reader;
  reader.OpenForReading(name);
  // Stopping at count keeps this pass short of the line where counting failed.
  for (std::int32_t n = 1; n <= count; ++n) {
    AppendShownLine(lines, reader.ReadLineView());
    Progress(n, stillLoading);
  }
  reader.Close();
}

}  // namespace

void LoadTextLines(const std::string& name, TextLines& lines,
                   const std::function<void()>& stillLoading) {
  lines = TextLines{};
  FirstPass first = CountLines(name, stillLoading);
  if (first.lines > 0) {
    try {
      lines.ends.reserve(static_cast<std::size_t>(first.lines));
      // Each tab grows by two bytes, so a file with many tabs can still outgrow this.
      lines.bytes.reserve(first.bytes);
      StoreLines(name, first.lines, lines, stillLoading);
    } catch (const std::bad_alloc&) {
      RaiseError(kOutOfMemory, "no room for the lines of " + name);
    }
  }
  if (first.failure) std::rethrow_exception(first.failure);
}

}  // namespace bastidy
