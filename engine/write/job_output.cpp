#include "engine/write/job_output.h"

#include <algorithm>

#include "engine/thread_budget.h"

namespace bastidy {

namespace {

// The worker threads that copy a gathering sink's pieces, besides the
// calling thread, within the job's share of the cores: more do not copy
// faster than one thread writes.
constexpr int kMostWorkerThreads = 4;

}  // namespace

JobOutput JobOutput::ToFile(LineWriter& file) {
  JobOutput output;
  output.file_ = &file;
  const int threads = std::min(ThreadBudget(), kMostWorkerThreads + 1);
  output.kind_ = threads > 1 ? SinkKind::kGathering : SinkKind::kFile;
  file.UseWorkerThreads(threads);
  return output;
}

JobOutput JobOutput::ComparedWith(std::string_view expected) {
  JobOutput output;
  output.kind_ = SinkKind::kComparing;
  output.comparing_.emplace(expected);
  return output;
}

uint64_t JobOutput::MatchingBytes() const {
  return comparing_ ? comparing_->MatchingBytes() : file_->BytesWritten();
}

bool JobOutput::StillMatching() const {
  return !comparing_ || comparing_->StillMatching();
}

}  // namespace bastidy
