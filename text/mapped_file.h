// A regular file mapped read-only into memory, as the reader and the
// comparison of texts see it.
//
// Only regular files are accepted: a directory, pipe, socket or device is
// refused at once (a pipe is opened without waiting for a writer). The
// mapping lets the writing passes go straight to a procedure's bytes
// wherever they lie.
//
// Another program may change the file meanwhile. A part cut off by a
// truncation reads as zeros instead of faulting (see mapping_faults.h), and
// CheckUnchanged tells whether the file is still the one that was opened.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_service.h"

namespace bastidy {

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() { Close(); }

  // Raises 53, 75, 76 ... when the file cannot be opened; 75 when it is not a
  // regular file; 7 when it cannot be mapped.
  void Open(const std::string& name);
  // Holds a copy of `bytes` as the text of `name` (a document an editor has
  // open): nothing is read, and the checks below never find it changed.
  void HoldCopy(const std::string& name, std::string_view bytes);
  void Close();

  bool IsOpen() const { return open_; }
  std::string_view Bytes() const { return {data_, size_}; }
  // The file's status when it was opened.
  const FileStatus& Status() const { return status_; }

  // Raises 70 when the file was cut short while it was mapped, or when its
  // name no longer leads to the same file with the same size, modification
  // and change times (to the nanosecond): another program has written it.
  void CheckUnchanged() const;
  // Raises 70 only for the first of these: the bytes read are not all the
  // file's, or its size is no longer the one they were mapped with.
  void CheckNotCutShort() const;

 private:
  void ReadWhole(int fd);

  bool open_ = false;
  std::string name_;
  const char* data_ = nullptr;
  size_t size_ = 0;
  const char* mapping_ = nullptr;
  int watchSlot_ = -1;
  int fd_ = -1;                   // kept open while the mapping is watched, for its size
  std::unique_ptr<char[]> copy_;  // a small file's bytes
  bool cutShort_ = false;         // it had fewer bytes than its size said
  bool held_ = false;             // HoldCopy: no file behind the bytes
  FileStatus status_;
};

// The explanation of the error 60 above.
inline constexpr std::string_view kChangedMeanwhileText =
    "it was changed by another program while it was being organized";

}  // namespace bastidy
