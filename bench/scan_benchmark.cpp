// The scan of one file on one thread and split across threads, side by
// side: bastidy_scan_bench FILE [ROUNDS] [THREADS...]. Each round scans the
// file once with every thread count, in turn, so that a busy machine slows
// them alike; the medians are printed, with the time per thread count
// against the one-thread scan. A thread count of -N scans with the split
// the program itself takes for N threads (many small chunks), N scans
// with one chunk per thread, and 0 with the split way on one thread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/scan/internal/scan_walk.h"
#include "engine/scan/scan.h"
#include "text/mapped_file.h"

namespace {

using namespace bastidy;

double ScanMilliseconds(const std::string& name, int threads, size_t& procedures) {
  auto file = std::make_unique<MappedFile>();
  file->Open(name);
  const size_t size = file->Bytes().size();
  // 0: the split way, on one thread, the whole text one chunk.
  // -N: the split the program takes with N threads to use.
  const ScanSplit split = threads < 0    ? SplitFor(size, -threads)
                          : threads == 0 ? ScanSplit{2, size + 1}
                          : threads == 1 ? ScanSplit{}
                                         : ScanSplit{threads, (size + threads - 1) / threads};
  const auto start = std::chrono::steady_clock::now();
  SourceScan scan = ScanOpenedSource(name, std::move(file), false, split);
  const auto stop = std::chrono::steady_clock::now();
  procedures = scan.procedures.size();
  return std::chrono::duration<double, std::milli>(stop - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [ROUNDS] [THREADS...]\n", argv[0]);
    return 2;
  }
  const std::string name = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 11;
  std::vector<int> counts;
  for (int i = 3; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1, 2, 4, 8};
  std::vector<std::vector<double>> times(counts.size());
  size_t procedures = 0;
  for (int round = 0; round < rounds; ++round) {
    for (size_t c = 0; c < counts.size(); ++c) {
      times[c].push_back(ScanMilliseconds(name, counts[c], procedures));
    }
  }
  double single = 0;
  for (size_t c = 0; c < counts.size(); ++c) {
    std::sort(times[c].begin(), times[c].end());
    const double median = times[c][times[c].size() / 2];
    if (counts[c] == 1) single = median;
    std::printf("%2d threads: %7.2f ms", counts[c], median);
    if (single > 0) std::printf("  (%.2fx the one-thread scan)", median / single);
    std::printf("\n");
  }
  std::printf("%zu procedures\n", procedures);
  return 0;
}
