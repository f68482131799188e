#include "engine/diff/text_compare.h"

#include <cstring>
#include <string>

#include "engine/diff/line_diff.h"
#include "engine/scan/scan.h"
#include "text/errors.h"

namespace bastidy {

namespace {

size_t Count(std::string_view text, char byte) {
  size_t count = 0;
  for (const char* at = text.data();
       const void* found = std::memchr(at, byte, text.data() + text.size() - at);
       at = static_cast<const char*>(found) + 1) {
    ++count;
  }
  return count;
}

// A text whose every line, the last one too, ends in the one line end of its
// kind: CR LF with no lone CR or LF, or LF with no CR. The diff then splits
// it at LF just as the reader splits it, and can work on the bytes as they
// are.
bool HasPlainLines(std::string_view text, LineEnd ending) {
  if (text.empty()) return true;
  if (ending == LineEnd::kLf) return text.ends_with('\n');
  if (!text.ends_with("\r\n")) return false;
  size_t crs = Count(text, '\r');
  if (Count(text, '\n') != crs) return false;
  size_t pairs = 0;
  for (size_t at = text.find("\r\n"); at != std::string_view::npos;
       at = text.find("\r\n", at + 2)) {
    ++pairs;
  }
  return pairs == crs;
}

// The lines of a text, each ending in LF, split by the rules the organizer
// reads with.
std::string LfLines(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + 1);
  LineCursor cursor(text, LineEndOf(text));
  while (!cursor.AtEnd()) {
    lines += cursor.ReadLineView();
    lines += '\n';
  }
  return lines;
}

// Collects the diff in large pieces, so that a diff of a million lines is
// not a million small writes to the stream.
class DiffPrinter final : public LineDiffSink {
 public:
  DiffPrinter(const std::string& originalLabel, const std::string& organizedLabel, bool color,
              std::ostream& out)
      : originalLabel_(originalLabel), organizedLabel_(organizedLabel), color_(color), out_(out) {}
  ~DiffPrinter() { Flush(); }

  bool AnyHunk() const { return anyHunk_; }
  // Lines end in CR LF; the CR is not printed.
  void StripCr() { stripCr_ = true; }

  void Hunk(std::string_view header) override {
    if (!anyHunk_) {
      anyHunk_ = true;
      Colored("\x1b[1m", "--- " + originalLabel_);
      Colored("\x1b[1m", "+++ " + organizedLabel_);
    }
    // "@@ -a,b +c,d @@" without the text git adds after it, as diff -u
    // prints it.
    size_t close = header.find("@@", 2);
    if (close != std::string_view::npos) header = header.substr(0, close + 2);
    Colored("\x1b[36m", header);
  }

  void Line(char origin, std::string_view content) override {
    if (content.ends_with('\n')) content.remove_suffix(1);
    if (stripCr_ && content.ends_with('\r')) content.remove_suffix(1);
    const char* start = origin == '-' ? "\x1b[31m" : origin == '+' ? "\x1b[32m" : nullptr;
    if (color_ && start) buffer_ += start;
    buffer_ += origin;
    buffer_ += content;
    if (color_ && start) buffer_ += "\x1b[m";
    buffer_ += '\n';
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

  const std::string& originalLabel_;
  const std::string& organizedLabel_;
  bool color_;
  std::ostream& out_;
  std::string buffer_;
  bool anyHunk_ = false;
  bool stripCr_ = false;
};

}  // namespace

bool PrintUnifiedDiff(std::string_view original, std::string_view organized,
                      const std::string& originalLabel, const std::string& organizedLabel,
                      bool color, std::ostream& out) {
  // Lines are compared as the reader splits them, so that a change of line
  // ends alone is no difference. Two texts with plain lines of the same kind
  // are compared as they are; otherwise as copies with LF line ends.
  std::string_view before = TextBeforeEndMark(original);
  std::string_view after = TextBeforeEndMark(organized);
  const LineEnd ending = LineEndOf(before);
  const bool asTheyAre =
      ending == LineEndOf(after) && HasPlainLines(before, ending) && HasPlainLines(after, ending);
  std::string beforeCopy;
  std::string afterCopy;
  if (!asTheyAre) {
    beforeCopy = LfLines(before);
    afterCopy = LfLines(after);
    before = beforeCopy;
    after = afterCopy;
  }
  if (before == after) return false;

  DiffPrinter printer(originalLabel, organizedLabel, color, out);
  if (asTheyAre && ending == LineEnd::kCrLf) printer.StripCr();
  DiffLines(before, after, printer);
  return printer.AnyHunk();
}

}  // namespace bastidy
