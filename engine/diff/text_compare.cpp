#include "engine/diff/text_compare.h"

#include <string>

#include "engine/diff/line_diff.h"
#include "platform/file_service.h"

namespace bastidy {

namespace {

constexpr std::string_view kNoNewline = "\\ No newline at end of file\n";

// Collects the diff in large pieces, so that a diff of a million lines is
// not a million small writes to the stream.
class DiffPrinter final : public LineDiffSink {
 public:
  DiffPrinter(const std::string& path, bool color, std::ostream& out)
      : path_(path), color_(color), out_(out) {}
  ~DiffPrinter() { Flush(); }

  void Hunk(std::string_view header) override {
    if (!anyHunk_) {
      anyHunk_ = true;
      Colored("\x1b[1m", "--- a/" + path_);
      Colored("\x1b[1m", "+++ b/" + path_);
    }
    // "@@ -a,b +c,d @@" without the text git adds after it, as diff -u
    // prints it.
    size_t close = header.find("@@", 2);
    if (close != std::string_view::npos) header = header.substr(0, close + 2);
    Colored("\x1b[36m", header);
  }

  void Line(char origin, std::string_view content) override {
    const bool ended = content.ends_with('\n');
    if (ended) content.remove_suffix(1);
    const char* start = origin == '-' ? "\x1b[31m" : origin == '+' ? "\x1b[32m" : nullptr;
    if (color_ && start) buffer_ += start;
    buffer_ += origin;
    buffer_ += content;
    if (color_ && start) buffer_ += "\x1b[m";
    buffer_ += '\n';
    if (!ended) buffer_ += kNoNewline;
    if (buffer_.size() >= kFlushBytes) Flush();
  }

 private:
  static constexpr size_t kFlushBytes = 1 << 16;

  void Colored(const char* start, std::string_view text) {
    if (color_) buffer_ += start;
    buffer_ += text;
    if (color_) buffer_ += "\x1b[m";
    buffer_ += '\n';
  }

  void Flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

  const std::string& path_;
  bool color_;
  std::ostream& out_;
  std::string buffer_;
  bool anyHunk_ = false;
};

}  // namespace

std::string DiffPathOf(std::string_view path) {
  // As git names them: with slashes (a Windows path's backslashes too), an
  // absolute path from the root, a relative one from the current directory.
  std::string name(path);
  for (char& c : name) {
    if (c != ':' && kDirectorySeparators.find(c) != std::string_view::npos) c = '/';
  }
  size_t start = 0;
  while (name.compare(start, 2, "./") == 0 || name.compare(start, 1, "/") == 0) {
    start += name.compare(start, 1, "/") == 0 ? 1 : 2;
  }
  return name.substr(start);
}

bool PrintUnifiedDiff(std::string_view original, std::string_view organized,
                      const std::string& path, bool color, std::ostream& out) {
  // The bytes as they are, so that the patch gives them back exactly: the
  // lines the diff compares end at LF, and a CR is one of their bytes.
  if (original == organized) return false;
  DiffPrinter printer(path, color, out);
  DiffLines(original, organized, printer);
  return true;
}

}  // namespace bastidy
