#include "app/lsp/message_framing.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace bastidy {

namespace {

constexpr std::string_view kLengthName = "content-length";
// A header longer than this without its empty line is no header.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kReadSize = 256 * 1024;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The Content-Length of a header's lines; nullopt when it has none that
// can be read. `problem` says why.
std::optional<size_t> ContentLength(std::string_view header, std::string& problem, bool& named) {
  std::optional<size_t> length;
  named = false;
  problem = "a message header without Content-Length";
  while (!header.empty()) {
    size_t end = header.find("\r\n");
    std::string_view line = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 2);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || Lower(Trimmed(line.substr(0, colon))) != kLengthName) {
      continue;
    }
    named = true;
    const std::string_view value = Trimmed(line.substr(colon + 1));
    size_t number = 0;
    bool readable = !value.empty() && value.size() <= 18;
    for (char c : value) {
      if (c < '0' || c > '9') readable = false;
      number = number * 10 + static_cast<size_t>(c - '0');
    }
    if (!readable) {
      problem = "Content-Length \"" + std::string(value.substr(0, 40)) + "\" is not a number";
      return std::nullopt;
    }
    length = number;
  }
  return length;
}

}  // namespace

bool MessageReader::Fill() {
  if (ended_) return false;
  if (position_ > 0 && position_ * 2 >= buffer_.size()) {
    buffer_.erase(0, position_);
    position_ = 0;
  }
  if (chunk_.empty()) chunk_.resize(kReadSize);
  const ssize_t got = source_(chunk_.data(), chunk_.size());
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  buffer_.append(chunk_.data(), static_cast<size_t>(got));
  return true;
}

MessageReader::Frame MessageReader::BadHeader(size_t from, std::string problem) {
  // On to the next header that names a length, from `from` on.
  position_ = from;
  skipping_ = true;
  Frame frame;
  frame.status = Status::kBadHeader;
  frame.problem = std::move(problem);
  return frame;
}

bool MessageReader::SkipToLength() {
  while (true) {
    const auto next = std::search(
        buffer_.begin() + static_cast<std::ptrdiff_t>(position_), buffer_.end(),
        kLengthName.begin(), kLengthName.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    if (next != buffer_.end()) {
      position_ = static_cast<size_t>(next - buffer_.begin());
      skipping_ = false;
      return true;
    }
    // The name may begin in the last bytes read.
    position_ =
        std::max(position_, buffer_.size() - std::min(buffer_.size(), kLengthName.size() - 1));
    if (!Fill()) return false;
  }
}

MessageReader::Frame MessageReader::Next() {
  while (true) {
    if (skipping_ && !SkipToLength()) return {};
    const size_t blank = buffer_.find("\r\n\r\n", position_);
    if (blank == std::string::npos) {
      if (buffer_.size() - position_ > kMaxHeaderBytes) {
        return BadHeader(position_ + 1, "a message header without its empty line");
      }
      if (!Fill()) return {};
      continue;
    }
    std::string problem;
    bool named = false;
    const std::optional<size_t> length = ContentLength(
        std::string_view(buffer_).substr(position_, blank + 2 - position_), problem, named);
    const size_t bodyStart = blank + 4;
    // A header that names no length may still hold one after bytes that
    // belong to no header (the rest of a message skipped before).
    if (!length) return BadHeader(named ? bodyStart : position_ + 1, problem);
    if (*length > maxBody_) {
      return BadHeader(bodyStart, "Content-Length " + std::to_string(*length) +
                                      " is over the limit of " + std::to_string(maxBody_) +
                                      " bytes");
    }
    while (buffer_.size() - bodyStart < *length) {
      // The offsets stay: Fill keeps what is not yet read.
      const size_t from = position_;
      if (!Fill()) return {};
      if (position_ != from) return Next();  // the buffer moved; find the header again
    }
    Frame frame;
    frame.status = Status::kMessage;
    frame.body = buffer_.substr(bodyStart, *length);
    position_ = bodyStart + *length;
    return frame;
  }
}

std::string FramedMessage(std::string_view body) {
  std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  message += body;
  return message;
}

}  // namespace bastidy
