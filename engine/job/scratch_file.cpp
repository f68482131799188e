/*
 * Ties a temporary file's name and open descriptor to the lifetime of one object, which can be
 * filled from another descriptor.
 */
#include "engine/job/scratch_file.h"

#include <cerrno>
#include <vector>

#include "platform/file_service.h"
#include "text/errors.h"
#include "text/text_file.h"

namespace bastidy {

ScratchFile::ScratchFile() {
  fd_ = CreateScratchFile(name_);
  // A throw here skips the destructor, and there is no descriptor to close.
  if (fd_ < 0) RaiseErrno(errno, "cannot create a temporary file in " + name_);
}

ScratchFile::~ScratchFile() {
  CloseFile(fd_);
  RemoveFile(name_);
}

void ScratchFile::FillFrom(int fd) {
  LineWriter copy;
  copy.UseDescriptor(fd_, name_);
  std::vector<char> buffer(64 * 1024);
  while (true) {
    ssize_t got = ReadFromFile(fd, buffer.data(), buffer.size());
    // A signal came before any byte was read, so the read is repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RaiseErrno(errno, "cannot read standard input");
    if (got == 0) break;
    copy.Write({buffer.data(), static_cast<size_t>(got)});
  }
  copy.Close();
}

}  // namespace bastidy
