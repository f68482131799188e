// The walks the scan may take over a text, and the one place that picks
// one (WalkFor). Private to the scan; the tests reach the scan through
// ScanOpenedSource to hold every fast walk against the plain one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/scan/scan.h"
#include "text/mapped_file.h"

namespace bastidy {

// How the scan of one text is shared among threads: the text is cut into
// chunks of about `chunkBytes` (all of it in one when 0), which up to
// `threads` threads walk at once.
// With `everyLine`, one thread walks and feeds every line in order, as a
// scan that keeps comments must: the plain walk that the others are
// checked against.
struct ScanSplit {
  int threads = 1;
  size_t chunkBytes = 0;
  bool everyLine = false;
};

// The split ScanSource uses for a text of `bytes` with `budget` threads at
// most: none for a text too small to pay for the threads.
ScanSplit SplitFor(size_t bytes, int budget);

// The walks, plainest first: every line fed in order; only the lines that
// may matter fed, the others counted, by the block masks; the lines walked
// in chunks on several threads, then the lines that may matter fed.
enum class ScanWalk { kEveryLine, kNotableLines, kSplit };

// The walk a scan with `split` takes: keepComments needs every line.
ScanWalk WalkFor(const ScanSplit& split, bool keepComments);

// ScanSource on a file opened already, whose bytes are scanned with
// `split` (keepComments scans every line on one thread, whatever the split
// says).
SourceScan ScanOpenedSource(const std::string& sourceName, std::unique_ptr<MappedFile> file,
                            bool keepComments, const ScanSplit& split);

}  // namespace bastidy
