// A regular file mapped read-only into memory, as the reader and the
// comparison of texts see it.
//
// Only regular files are accepted: a directory, pipe or device is refused at
// once (a pipe is opened without waiting for a writer). The mapping lets the
// writing passes go straight to a procedure's bytes wherever they lie.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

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
  void Close();

  bool IsOpen() const { return open_; }
  std::string_view Bytes() const { return {data_, size_}; }
  const struct stat& Status() const { return status_; }

 private:
  void ReadWhole(int fd);

  bool open_ = false;
  const char* data_ = nullptr;
  size_t size_ = 0;
  void* mapping_ = nullptr;
  std::unique_ptr<char[]> copy_;  // a small file's bytes
  struct stat status_ {};
};

}  // namespace bastidy
