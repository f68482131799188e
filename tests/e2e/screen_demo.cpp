// A small program on the real terminal console for the tmux end-to-end test:
// draws a window with a shadow, shows the keys, mouse reports and wheel turns
// it gets and ends on Esc. It writes a report (its pid, CPU time while idle,
// the cost of a tight key-polling loop) to the file given with --report.
//
//   bastidy_screen_demo [--report FILE] [--busy-polls N] [--abort-on-c]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal/terminal_console.h"
#include "ui/console/console.h"
#include "ui/mouse/mouse.h"
#include "ui/screen/screen.h"

namespace {

using namespace bastidy;
using Clock = std::chrono::steady_clock;

// Adds user and system time of the whole process; each timeval becomes milliseconds, so 1 s and
// 250000 µs give 1250.0. Only differences between two calls are used.
double CpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The pointer is hidden around the write and shown again after it, so both calls must stay paired.
// Text under 40 bytes is padded with spaces to cover what a longer earlier line left: "key 1B"
// gets 34 of them.
void WriteAt(int row, int column, const std::string& text) {
  if (MousePresent) MouseHide();
  SetColors(15, 1);
  MoveCursor(row, column);
  WriteText(text.size() < 40 ? text + std::string(40 - text.size(), ' ') : text);
  if (MousePresent) MouseShow();
}

std::string Hex(const std::string& key) {
  std::string text = "key";
  // The unsigned type keeps bytes from 0x80 up from being sign-extended when passed to %02X. Each
  // byte needs three characters and the terminator, which fills hex exactly; "\x1b[A" becomes "key
  // 1B 5B 41".
  for (unsigned char c : key) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", c);
    text += hex;
  }
  return text;
}

struct Options {
  const char* report = nullptr;
  long busyPolls = 0;
  bool abortOnC = false;
};

// Opens, appends and closes for each line, so lines already reported outlast a later abort. A file
// left by an earlier run is extended, and one that can't be opened is passed over silently.
void Report(const Options& options, const std::string& line) {
  if (options.report == nullptr) return;
  if (FILE* file = std::fopen(options.report, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

void BusyPolls(const Options& options, TerminalConsole& console) {
  // A copy, not a reference, so the starting counts stay fixed while the loop runs.
  TerminalStats before = console.Stats();
  auto start = Clock::now();
  for (long i = 0; i < options.busyPolls; ++i) {
    PollKey();
    // Progress is drawn at 0, 100000, 200000 and so on, so 250000 polls cause three of these
    // updates.
    if (i % 100000 == 0) WriteAt(22, 2, "polls " + std::to_string(i));
  }
  // Taken before the final status text, which the elapsed time therefore leaves out although it
  // precedes the second count.
  double elapsed = MillisecondsSince(start);
  WriteAt(22, 2, "polls done");
  const TerminalStats& after = console.Stats();
  Report(options, "busy_polls " + std::to_string(options.busyPolls) + " elapsed_ms " +
                      std::to_string(elapsed) + " writes " +
                      std::to_string(after.writes - before.writes) + " reads " +
                      std::to_string(after.reads - before.reads));
}

void Run(const Options& options, TerminalConsole& console) {
  int status = 0;
  int buttons = 0;
  MouseReset(status, buttons);
  MousePresent = status != 0 ? 1 : 0;
  VideoSegmentOf();
  SetColors(15, 1);
  ClearScreen();
  MoveCursor(5, 10);
  DrawWindow(6, 30, 1, 2, std::string(1, char(254)));
  WriteText("Press Esc to end");
  if (MousePresent) MouseShow();
  if (options.busyPolls > 0) BusyPolls(options, console);

  // The idle measurement starts after drawing and any busy polls, so their cost stays out of it.
  auto idleStart = Clock::now();
  double idleCpu = CpuMilliseconds();
  bool idle = true;
  MouseReport lastMouse{-1, -1, -1};
  int wheelTurned = 0;  // notches toward the user, less those away
  while (true) {
    std::string key = PollKey();
    // The first key ends the measurement, and it is reported before the key is acted on, so Esc or
    // an aborting "c" still leaves the line.
    if (!key.empty() && idle) {
      Report(options, "idle_cpu_ms " + std::to_string(CpuMilliseconds() - idleCpu) +
                          " idle_wall_ms " + std::to_string(MillisecondsSince(idleStart)));
      idle = false;
    }
    // Only a lone escape byte ends the loop; a longer key string that begins with it is displayed.
    if (key == "\x1b") return;
    // Abort unwinds nothing, so main's Close call is not reached.
    if (key == "c" && options.abortOnC) std::abort();
    if (!key.empty()) WriteAt(20, 2, Hex(key));
    if (MousePresent) {
      MouseStatus();
      MouseReport now{MouseColumn, MouseRow, MouseLeftDown + 2 * MouseRightDown};
      if (!(now == lastMouse)) {
        WriteAt(21, 2,
                "mouse " + std::to_string(MouseColumn) + "," + std::to_string(MouseRow) +
                    (MouseLeftDown ? " left" : "") + (MouseRightDown ? " right" : ""));
        lastMouse = now;
      }
      if (MouseWheel != 0) {
        wheelTurned += MouseWheel;
        WriteAt(23, 2, "wheel " + std::to_string(wheelTurned) + "    ");
      }
    } else if (key.empty()) {
      IdleWait();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    // An option missing its value as the last argument falls through to the usage message and exit
    // code 2.
    if (std::strcmp(argv[i], "--report") == 0 && i + 1 < argc) {
      options.report = argv[++i];
    } else if (std::strcmp(argv[i], "--busy-polls") == 0 && i + 1 < argc) {
      options.busyPolls = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--abort-on-c") == 0) {
      options.abortOnC = true;
    } else {
      std::fprintf(stderr, "usage: %s [--report FILE] [--busy-polls N] [--abort-on-c]\n", argv[0]);
      return 2;
    }
  }
  Report(options, "pid " + std::to_string(getpid()));

  std::string whyNot;
  auto console = OpenTerminalConsole(&whyNot);
  if (!console) {
    std::fprintf(stderr, "bastidy_screen_demo: %s\n", whyNot.c_str());
    return 2;
  }
  // Run's drawing and key calls take no console argument, so the backend is set first. The unique
  // owner stays here, and the backend is cleared before it goes.
  SetBackend(console.get());
  int exitCode = 0;
  try {
    Run(options, *console);
    console->Close();
    std::printf("screen demo ended\n");
  } catch (const ProgramInterrupted&) {
    int signalNumber = console->InterruptSignal();
    console->Close();
    std::printf("screen demo interrupted by signal %d\n", signalNumber);
    // Follows the shell convention for signals: SIGINT, 2, gives 130.
    exitCode = 128 + signalNumber;
  }
  SetBackend(nullptr);
  return exitCode;
}
