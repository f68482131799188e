// Opens a generated text file of about 20 MB in the viewer and reports how
// long the first page takes to appear, how long a paging key takes and how
// much memory the lines cost. Targets: first page under 1 s, a page move
// well under a millisecond.
//
//   viewer_bench [megabytes] [dos|unix]

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/console_backend.h"
#include "tests/support/memory_console.h"
#include "ui/console/console.h"
#include "ui/viewer/view_text_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Lines of 0 to 120 characters, some with tabs and form feeds, like source
// text of mixed indentation.
std::size_t WriteSample(const std::string& name, std::size_t bytes, const char* lineEnd) {
  std::mt19937 random(20240601);
  std::ofstream out(name, std::ios::binary);
  std::string line;
  std::size_t written = 0;
  std::size_t lines = 0;
  while (written < bytes) {
    line.clear();
    int length = static_cast<int>(random() % 121);
    for (int i = 0; i < length; ++i) {
      unsigned r = random() % 64;
      line += r == 0 ? '\t' : r == 1 ? '\f' : static_cast<char>(' ' + random() % 95);
    }
    line += lineEnd;
    out << line;
    written += line.size();
    ++lines;
  }
  return lines;
}

// Passes everything to the scripted console and notes when the program
// first asks for a key: by then the first page is on the screen.
class TimingBackend final : public bastidy::ConsoleBackend {
 public:
  explicit TimingBackend(bastidy::MemoryConsole& inner) : inner_(inner) {}
  int VideoMode() override { return inner_.VideoMode(); }
  bool MouseAvailable() override { return inner_.MouseAvailable(); }
  void SetPointerVisible(bool visible) override { inner_.SetPointerVisible(visible); }
  std::string TakeKey() override {
    if (!polled) {
      firstPoll = Clock::now();
      polled = true;
    }
    return inner_.TakeKey();
  }
  bastidy::MouseReport ReadMouse() override { return inner_.ReadMouse(); }
  bastidy::MouseReport SettleMouse() override { return inner_.SettleMouse(); }
  std::uint32_t Ticks() override { return inner_.Ticks(); }
  void WaitForInput(int milliseconds) override { inner_.WaitForInput(milliseconds); }
  void Pause(int milliseconds) override { inner_.Pause(milliseconds); }
  void Flush() override {}
  bool InterruptRequested() override { return inner_.InterruptRequested(); }

  bool polled = false;
  Clock::time_point firstPoll;

 private:
  bastidy::MemoryConsole& inner_;
};

}  // namespace

int main(int argc, char** argv) {
  double megabytes = argc > 1 ? std::atof(argv[1]) : 20.0;
  bool unix = argc > 2 && std::string(argv[2]) == "unix";
  std::string name = (std::filesystem::temp_directory_path() /
                      ("viewer_bench_" + std::to_string(getpid()) + ".txt"))
                         .string();
  std::size_t lines =
      WriteSample(name, static_cast<std::size_t>(megabytes * 1024 * 1024), unix ? "\n" : "\r\n");

  constexpr int kPageKeys = 4000;
  bastidy::ScopedMemoryConsole console;
  for (int i = 0; i < kPageKeys / 2; ++i) console->Extended(bastidy::kScanPgDn);
  for (int i = 0; i < kPageKeys / 2; ++i) console->Extended(bastidy::kScanPgUp);
  for (int i = 0; i < kPageKeys / 2; ++i) {
    console->Extended(bastidy::kScanEnd).Extended(bastidy::kScanHome);
  }
  for (int i = 0; i < kPageKeys; ++i) console->Extended(bastidy::kScanDown);
  console->Key(std::string(1, bastidy::kKeyEsc));
  TimingBackend timing(*console);
  bastidy::SetBackend(&timing);

  long before = PeakKilobytes();
  Clock::time_point start = Clock::now();
  bastidy::ViewTextFile(name, 0);
  Clock::time_point end = Clock::now();
  bastidy::SetBackend(&*console);
  std::filesystem::remove(name);

  double open = Seconds(start, timing.firstPoll);
  double perKey = Seconds(timing.firstPoll, end) / (3 * kPageKeys) * 1e3;
  std::printf("%s file of %.1f MB, %zu lines\n", unix ? "Unix" : "DOS", megabytes, lines);
  std::printf("first page shown after  %.3f s   (target < 1 s)\n", open);
  std::printf("one key (page, end, line) %.4f ms\n", perKey);
  std::printf("peak memory grew by     %.1f MB\n", (PeakKilobytes() - before) / 1024.0);
  return open < 1.0 ? 0 : 1;
}
