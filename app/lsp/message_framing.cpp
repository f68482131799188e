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
  const size_t had = buffer_.size();
  buffer_.resize(had + kReadSize);
  ssize_t got = source_(buffer_.data() + had, kReadSize);
  buffer_.resize(had + (got > 0 ? static_cast<size_t>(got) : 0));
  if (got <= 0) ended_ = true;
  return got > 0;
}

MessageReader::Frame MessageReader::BadHeader(size_t from, std::string problem) {
  // On to the next header that names a length, from `from` on.
  const std::string rest = Lower(std::string_view(buffer_).substr(from));
  const size_t next = rest.find(kLengthName);
  position_ = next == std::string::npos ? buffer_.size() : from + next;
  Frame frame;
  frame.status = Status::kBadHeader;
  frame.problem = std::move(problem);
  return frame;
}

MessageReader::Frame MessageReader::Next() {
  while (true) {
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
