// A temporary file in $TMPDIR (or /tmp), removed when it goes out of scope:
// where --check and --diff put the organized text, and where standard input
// is kept so that it can be read like any source file.
#pragma once

#include <string>

namespace bastidy {

class ScratchFile {
 public:
  ScratchFile();  // raises the numbered error when it cannot be made
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile();

  const std::string& Name() const { return name_; }
  int Descriptor() const { return fd_; }
  // Copies everything from `fd` to its end into the file.
  void FillFrom(int fd);

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace bastidy
