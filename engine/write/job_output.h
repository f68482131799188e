// Where a job's organized text goes, picked in one place: the writing
// passes see only the OutputSink.
//
// - A file sink: the file's LineWriter, which hands each batch of copied
//   and borrowed pieces to the system as it is.
// - A gathering sink: the same, when the job has threads to spare: a large
//   batch of scattered pieces (the procedures in their sorted order) is
//   copied into buffers on worker threads first.
// - A comparing sink: writes nowhere and compares what comes with the text
//   it should equal (--check, and the full-screen face's "already
//   organized").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/output_sink.h"
#include "text/text_file.h"

namespace bastidy {

enum class SinkKind { kFile, kGathering, kComparing };

class JobOutput {
 public:
  // To `file`, open and the caller's: a file or a gathering sink.
  static JobOutput ToFile(LineWriter& file);
  // A comparing sink: what is written is compared with `expected`.
  static JobOutput ComparedWith(std::string_view expected);

  OutputSink& Sink() { return comparing_ ? static_cast<OutputSink&>(*comparing_) : *file_; }
  SinkKind Kind() const { return kind_; }
  // For a comparing sink: ComparingSink::MatchingBytes; BytesWritten() for
  // the others.
  uint64_t MatchingBytes() const;
  // For a comparing sink: no byte written so far has differed.
  bool StillMatching() const;

 private:
  JobOutput() = default;

  SinkKind kind_ = SinkKind::kFile;
  LineWriter* file_ = nullptr;
  std::optional<ComparingSink> comparing_;
};

}  // namespace bastidy
