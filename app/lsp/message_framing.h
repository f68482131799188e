// The base protocol of the language server: each message is a header of
// "Name: value" lines, each ended by CR LF, an empty line, and then exactly
// Content-Length bytes of JSON.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_service.h"

namespace bastidy {

// The largest body read: a document of tens of megabytes as JSON.
inline constexpr size_t kMaxMessageBytes = 64u << 20;

class MessageReader {
 public:
  // Reads up to `size` bytes into `buffer`: how many, 0 at the end of the
  // input, below 0 for a failure (also the end).
  using Source = std::function<ssize_t(char* buffer, size_t size)>;

  explicit MessageReader(Source source, size_t maxBody = kMaxMessageBytes)
      : source_(std::move(source)), maxBody_(maxBody) {}

  enum class Status { kMessage, kBadHeader, kEnd };
  struct Frame {
    Status status = Status::kEnd;
    std::string body;     // kMessage
    std::string problem;  // kBadHeader: what was wrong
  };

  // The next message. A header without a usable Content-Length (none, not
  // a number, over the limit) is kBadHeader, and the bytes up to the next
  // "Content-Length" are skipped, so that the messages after it are read
  // as ever. kEnd when the input ends, in a message or not.
  Frame Next();

 private:
  // Reads more; false at the end of the input.
  bool Fill();
  Frame BadHeader(size_t from, std::string problem);
  // Moves on to the next "Content-Length"; false at the end of the input.
  bool SkipToLength();

  Source source_;
  size_t maxBody_;
  std::string buffer_;
  std::string chunk_;    // what one read fills
  size_t position_ = 0;  // where the next message starts in buffer_
  bool ended_ = false;
  bool skipping_ = false;  // after a bad header
};

// `body` with its header.
std::string FramedMessage(std::string_view body);

}  // namespace bastidy
