// The base protocol's framing: messages read whole however the input comes
// in, and a bad header skipped up to the next message.
#include "app/lsp/message_framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace bastidy {
namespace {

// What the reader makes of `input` handed over `chunk` bytes at a time:
// each body, or "!" and the problem of a bad header.
std::vector<std::string> FramesOf(const std::string& input, size_t chunk,
                                  size_t maxBody = kMaxMessageBytes) {
  size_t at = 0;
  MessageReader reader(
      [&](char* buffer, size_t size) -> ssize_t {
        const size_t count = std::min({size, chunk, input.size() - at});
        std::memcpy(buffer, input.data() + at, count);
        at += count;
        return static_cast<ssize_t>(count);
      },
      maxBody);
  std::vector<std::string> frames;
  while (true) {
    MessageReader::Frame frame = reader.Next();
    if (frame.status == MessageReader::Status::kEnd) return frames;
    frames.push_back(frame.status == MessageReader::Status::kMessage ? frame.body
                                                                     : "!" + frame.problem);
    if (frames.size() > 20) return frames;  // a reader that stops moving
  }
}

TEST(MessageFramingTest, ReadsMessagesWhateverTheInputsPieces) {
  const std::string input = FramedMessage("{\"a\":1}") +
                            "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n"
                            "content-length:  2 \r\n\r\n{}" +
                            FramedMessage(std::string(300000, 'x'));
  for (size_t chunk : {1u, 3u, 17u, 4096u, 1u << 20}) {
    const std::vector<std::string> frames = FramesOf(input, chunk);
    ASSERT_EQ(frames.size(), 3u) << chunk;
    EXPECT_EQ(frames[0], "{\"a\":1}");
    EXPECT_EQ(frames[1], "{}");
    EXPECT_EQ(frames[2], std::string(300000, 'x'));
  }
}

TEST(MessageFramingTest, SkipsABadHeaderToTheNextMessage) {
  struct Case {
    std::string input;
    std::vector<std::string> frames;
  };
  const std::string next = FramedMessage("{\"next\":1}");
  const std::vector<Case> cases = {
      {"Content-Type: x\r\n\r\n{\"lost\":1}" + next,
       {"!a message header without Content-Length", "{\"next\":1}"}},
      {"Content-Length: twelve\r\n\r\n{\"lost\":1}" + next,
       {"!Content-Length \"twelve\" is not a number", "{\"next\":1}"}},
      {"Content-Length: 99999999999\r\n\r\n{\"lost\":1}" + next,
       {"!Content-Length 99999999999 is over the limit of 1000 bytes", "{\"next\":1}"}},
      // A length shorter than the body leaves its rest before the next
      // header.
      {"Content-Length: 3\r\n\r\n{\"a\":1}" + next,
       {"{\"a", "!a message header without Content-Length", "{\"next\":1}"}},
      {"\r\n\r\n" + next, {"!a message header without Content-Length", "{\"next\":1}"}},
      // The input ends inside a message, or inside a header.
      {next + "Content-Length: 50\r\n\r\n{\"cut", {"{\"next\":1}"}},
      {next + "Content-Len", {"{\"next\":1}"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    for (size_t chunk : {1u, 5000u}) {
      EXPECT_EQ(FramesOf(c.input, chunk, 1000), c.frames) << c.input << " in " << chunk;
    }
  }
}

TEST(MessageFramingTest, AHeaderThatNeverEndsIsSkipped) {
  const std::string input = std::string(70000, 'h') + FramedMessage("{}");
  EXPECT_EQ(FramesOf(input, 4096),
            (std::vector<std::string>{"!a message header without its empty line", "{}"}));
}

}  // namespace
}  // namespace bastidy
