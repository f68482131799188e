// Times the stages that follow the scan on one file, each as the median of
// several rounds in one process (and the fastest round), so that neither
// start-up nor the first touch of the mapped source is in the figures:
//
//   stage_bench FILE [ROUNDS [STAGE]]
//
// sort        SortedProcedures
// main        WriteMainSection to /dev/null
// procedures  WriteProcedures to /dev/null
// file        both passes to a fresh regular file (the page-cache copy too)
// scan        ScanSource alone
// check       SourceIsOrganized of FILE, the scan included
//
// With STAGE, only that stage runs (for perf record).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/job/organize.h"
#include "engine/scan/scan.h"
#include "engine/sort/ordering.h"
#include "engine/write/output_writer.h"

namespace {

using namespace bastidy;

struct Figure {
  double median;
  double fastest;
};

Figure MedianMs(int rounds, const std::function<void()>& prepare,
                const std::function<void()>& timed) {
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    if (prepare) prepare();
    auto start = std::chrono::steady_clock::now();
    timed();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front()};
}

void Print(const char* stage, Figure figure) {
  std::printf("%-10s %7.2f ms (fastest %.2f)\n", stage, figure.median, figure.fastest);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: stage_bench FILE [ROUNDS [STAGE]]\n");
    return 2;
  }
  const std::string name = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 11;
  const std::string only = argc > 3 ? argv[3] : "";
  auto wanted = [&](const char* stage) { return only.empty() || only == stage; };
  SourceScan scan = ScanSource(name);
  std::printf("%lld procedures\n", static_cast<long long>(scan.procedureCount));

  const std::vector<Procedure> inFileOrder = TakeProcedures(scan);
  std::vector<Procedure> sorted = SortedProcedures(inFileOrder, scan.sortKeyHeads);
  if (wanted("sort")) {
    Print("sort", MedianMs(rounds, nullptr,
                           [&] { sorted = SortedProcedures(inFileOrder, scan.sortKeyHeads); }));
  }

  const int null = ::open("/dev/null", O_WRONLY);
  auto toNull = [&](auto pass) {
    return [&, pass] {
      LineWriter out;
      out.UseDescriptor(null, "/dev/null");
      pass(out);
      out.Close();
    };
  };
  if (wanted("main")) {
    Print("main", MedianMs(rounds, nullptr, toNull([&](LineWriter& out) {
                             WriteMainSection(scan, inFileOrder, out);
                           })));
  }
  if (wanted("procedures")) {
    Print("procedures", MedianMs(rounds, nullptr, toNull([&](LineWriter& out) {
                                   WriteProcedures(scan, sorted, false, out);
                                 })));
  }

  if (wanted("file")) {
    const std::string outName = name + ".stage-out";
    int fd = -1;
    auto create = [&] {
      ::unlink(outName.c_str());
      fd = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    };
    Print("file", MedianMs(rounds, create, [&] {
            LineWriter out;
            out.UseDescriptor(fd, outName);
            WrittenEnd mainEnd;
            WriteMainSection(scan, inFileOrder, out, {}, &mainEnd);
            WriteProcedures(scan, sorted, false, out, {}, mainEnd);
            out.Close();
            ::close(fd);
          }));
    ::unlink(outName.c_str());
  }

  if (wanted("scan")) Print("scan", MedianMs(rounds, nullptr, [&] { ScanSource(name); }));
  if (wanted("check")) {
    bool organized = false;
    Print("check", MedianMs(rounds, nullptr, [&] { organized = SourceIsOrganized(name, {}); }));
    std::printf("(%s)\n", organized ? "organized" : "not organized");
  }
  return 0;
}
