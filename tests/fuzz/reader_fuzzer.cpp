// The line reader on any bytes: every line fits the limit, holds no line end
// of its file's kind, and the lines with their line ends make up the text.
#include <cstdlib>

#include "tests/fuzz/fuzz_file.h"
#include "text/errors.h"
#include "text/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bastidy;
  fuzz::MemoryFile file(data, size);
  LineReader reader;
  reader.OpenForReading(file.Name());
  const char lineEnd = reader.Ending() == LineEnd::kLf ? '\n' : '\r';
  uint64_t consumed = 0;
  try {
    while (!reader.AtEndOfFile()) {
      uint64_t start = reader.Offset();
      std::string_view line = reader.ReadLineView();
      if (line.size() > kMaxLineLength) std::abort();
      if (line.find(lineEnd) != std::string_view::npos) std::abort();
      if (line.find('\x1A') != std::string_view::npos) std::abort();
      if (reader.Offset() <= start) std::abort();
      consumed = reader.Offset();
    }
  } catch (const BasicError& error) {
    if (error.Number() != kStringTooLong) std::abort();
    return 0;
  }
  if (consumed != reader.Text().size()) std::abort();
  return 0;
}
