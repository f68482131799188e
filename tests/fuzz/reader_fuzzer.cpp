// The line reader on any bytes: every line fits the limit and holds no CR,
// LF or end mark; each line's line end is CR LF, a lone CR or a lone LF
// (none only for the last line), a lone CR never stands before an LF; the
// lines with their line ends make up the text before the end mark byte for
// byte, and the end mark with what follows it is the rest of the file; the
// file's line end is the most common one of its non-empty lines.
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_file.h"
#include "text/errors.h"
#include "text/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bastidy;
  fuzz::MemoryFile file(data, size);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  LineReader reader;
  reader.OpenForReading(file.Name());
  const std::string_view text = reader.Text();
  // The text ends at the first end mark, or with the file.
  if (bytes.substr(0, text.size()) != text) std::abort();
  if (text.find('\x1A') != std::string_view::npos) std::abort();
  if (text.size() < size && bytes[text.size()] != '\x1A') std::abort();
  std::string rebuilt;
  LineEndCounts counts;
  try {
    while (!reader.AtEndOfFile()) {
      const uint64_t start = reader.Offset();
      const std::string_view line = reader.ReadLineView();
      if (line.size() > kMaxLineLength) std::abort();
      if (line.find_first_of("\r\n\x1A") != std::string_view::npos) std::abort();
      if (reader.Offset() <= start) std::abort();
      // The cursor tells the line end it stepped over.
      LineCursor cursor(text);
      cursor.SeekTo(start);
      if (cursor.ReadLineView() != line) std::abort();
      const std::string_view end = cursor.LastLineEnd();
      if (end != "\r\n" && end != "\r" && end != "\n" && !end.empty()) std::abort();
      if (end.empty() && reader.Offset() != text.size()) std::abort();
      // A lone CR is never a CR LF's first half.
      if (end == "\r" && reader.Offset() < text.size() && text[reader.Offset()] == '\n') {
        std::abort();
      }
      if (!line.empty() && !end.empty()) {
        ++(end == "\r\n" ? counts.crLf : end == "\r" ? counts.cr : counts.lf);
      }
      rebuilt.append(line).append(end);
      if (reader.Offset() != rebuilt.size()) std::abort();
    }
  } catch (const BasicError& error) {
    if (error.Number() != kStringTooLong) std::abort();
    return 0;
  }
  if (rebuilt != text) std::abort();
  if (reader.Ending() != MostCommonLineEnd(counts)) std::abort();
  return 0;
}
