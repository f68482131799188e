/*
 * Copies a descriptor's bytes into a temporary file that lives as long as its object: the
 * constructor creates it, FillFrom fills it, the destructor closes and removes it.
 */
#include "organizer/scratch_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "organizer/errors.h"
#include "organizer/text_file.h"

namespace bastidy {

ScratchFile::ScratchFile() {
  const char* directory = std::getenv("TMPDIR");
  std::string pattern =
      std::string(directory && *directory ? directory : "/tmp") + "/bastidy.XXXXXX";
  // mkstemp writes the chosen name over the X's, so it needs a writable, NUL-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) RaiseErrno(errno, "cannot create a temporary file in " + pattern);
  name_ = name.data();
}

ScratchFile::~ScratchFile() {
  ::close(fd_);
  ::unlink(name_.c_str());
}

void ScratchFile::FillFrom(int fd) {
  LineWriter copy;
  // The writer only borrows fd_: its Close flushes but leaves the descriptor open.
  copy.UseDescriptor(fd_, name_, LineEnd::kCrLf);
  std::vector<char> buffer(64 * 1024);
  while (true) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RaiseErrno(errno, "cannot read standard input");
    if (got == 0) break;
    copy.WriteBytes({buffer.data(), static_cast<size_t>(got)});
  }
  copy.Close();
}

}  // namespace bastidy
