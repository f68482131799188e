// How long a formatting request takes in the server, from the framed
// request to the framed answer, beside the organizing it holds. The
// document is FILE, or about 1 MB of generated procedures; the median of
// RUNS (21) runs of each is printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "app/lsp/language_server.h"
#include "engine/job/organize_text.h"
#include "platform/program_start.h"

namespace {

using bastidy::MessageReader;
using Clock = std::chrono::steady_clock;

// Appends whole procedures until the size is reached, so the text ends a little past `bytes` and
// never inside a procedure.
std::string GeneratedSource(size_t bytes) {
  std::string text = "CLS\r\n";
  for (unsigned i = 0; text.size() < bytes; ++i) {
    // The multiplier shares no factor with 100000, so the first 100000 numbers are all different
    // and come out of order: 0, 7919, 15838, and after 94... wraps back below 100000. At under 70
    // bytes a procedure, 1 MB needs some 15,000 of them, so no name repeats.
    const unsigned n = (i * 7919u) % 100000u;
    text += "SUB P" + std::to_string(n) + " (a AS INTEGER)\r\n  PRINT \"procedure " +
            std::to_string(n) + "\"; a\r\nEND SUB\r\n\r\n";
  }
  return text;
}

// Takes a copy, because sorting must not disturb the caller's list. The list must not be empty; 21
// times give the element at index 10, and an even count gives the upper of the middle two.
double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Builds the frame a reader would return, so that the untimed setup messages need no framing.
MessageReader::Frame FrameOf(const nlohmann::json& message) {
  MessageReader::Frame frame;
  frame.status = MessageReader::Status::kMessage;
  frame.body = message.dump();
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program does: large texts come and go with every request.
  bastidy::KeepFreedMemory();
  std::string text;
  if (argc > 1) {
    std::ifstream file(argv[1], std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    text = bytes.str();
  } else {
    text = GeneratedSource(1 << 20);
  }
  // A RUNS that is not a number reads as 0 and is raised to 1, which keeps the lists given to
  // Median from being empty.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;

  std::vector<double> organizing;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    const bastidy::OrganizedDocument document = bastidy::OrganizeDocument(text, "bench.bas", {});
    // The time is taken before the result is checked or destroyed, so neither is in the figure.
    organizing.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (document.status != bastidy::JobStatus::kOrganized) return 1;
  }

  bastidy::CommandLine command;
  size_t answered = 0;  // the size of the last answer
  // The answer is framed here, inside the timed call, so the cost of building the full message
  // counts too.
  bastidy::LanguageServer server(
      command, [&](const std::string& body) { answered = bastidy::FramedMessage(body).size(); });
  const std::string uri = "untitled:bench";
  server.Handle(FrameOf({{"jsonrpc", "2.0"},
                         {"id", 1},
                         {"method", "initialize"},
                         {"params", {{"initializationOptions", {{"backup", false}}}}}}));
  // The document is handed over once, before the timing; each request after it carries only the
  // URI.
  server.Handle(
      FrameOf({{"jsonrpc", "2.0"},
               {"method", "textDocument/didOpen"},
               {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}}));
  const nlohmann::json request = {{"jsonrpc", "2.0"},
                                  {"id", 2},
                                  {"method", "textDocument/formatting"},
                                  {"params", {{"textDocument", {{"uri", uri}}}}}};
  const std::string framed = bastidy::FramedMessage(request.dump());
  std::vector<double> formatting;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    size_t at = 0;
    // Each run gets a fresh reader, so allocating its read buffer is part of the time. Once the
    // request is used up, the source returns 0, which the reader takes as the end of the input.
    MessageReader reader([&](char* buffer, size_t size) -> ssize_t {
      const size_t count = std::min(size, framed.size() - at);
      std::copy_n(framed.data() + at, count, buffer);
      at += count;
      return static_cast<ssize_t>(count);
    });
    server.Handle(reader.Next());
    formatting.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::printf("%zu bytes: organizing %.2f ms, formatting request %.2f ms (%zu bytes answered)\n",
              text.size(), Median(organizing), Median(formatting), answered);
  return 0;
}
