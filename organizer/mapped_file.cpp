#include "organizer/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "organizer/errors.h"
#include "organizer/mapping_faults.h"

namespace bastidy {

namespace {

const char* KindOfSpecialFile(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory, not a text file";
  if (S_ISFIFO(mode)) return "is a pipe, not a text file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a text file";
  if (S_ISSOCK(mode)) return "is a socket, not a text file";
  return "is not a regular file";
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Files up to this size are read rather than mapped.
constexpr size_t kReadWholeLimit = 1 << 20;

}  // namespace

void MappedFile::ReadWhole(int fd) {
  copy_ = std::make_unique_for_overwrite<char[]>(size_);
  size_t got = 0;
  while (got < size_) {
    ssize_t part = ::pread(fd, copy_.get() + got, size_ - got, static_cast<off_t>(got));
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) {
      int saved = errno;
      copy_.reset();
      size_ = 0;
      ::close(fd);
      RaiseErrno(saved, "cannot read");
    }
    if (part == 0) break;
    got += static_cast<size_t>(part);
  }
  // A file cut short meanwhile reads as zeros to its old end, as its
  // mapping would.
  cutShort_ = got < size_;
  std::fill(copy_.get() + got, copy_.get() + size_, '\0');
  data_ = copy_.get();
}

void MappedFile::Open(const std::string& name) {
  Close();
  // O_NONBLOCK: opening a pipe must not wait for a writer before it can be
  // refused. It changes nothing for a regular file.
  int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    int saved = errno;
    // A socket cannot be opened at all; say what it is rather than why.
    struct stat status {};
    if (saved == ENXIO && ::stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      RaiseError(kPathFileAccessError, KindOfSpecialFile(status.st_mode));
    }
    RaiseErrno(saved, "cannot open");
  }
  if (::fstat(fd, &status_) != 0) {
    int saved = errno;
    ::close(fd);
    RaiseErrno(saved, "cannot read its status");
  }
  if (!S_ISREG(status_.st_mode)) {
    ::close(fd);
    RaiseError(kPathFileAccessError, KindOfSpecialFile(status_.st_mode));
  }
  size_ = static_cast<size_t>(status_.st_size);
  if (size_ > 0 && size_ <= kReadWholeLimit) {
    ReadWhole(fd);
  } else if (size_ > 0) {
    mapping_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping_ == MAP_FAILED) {
      int saved = errno;
      mapping_ = nullptr;
      size_ = 0;
      ::close(fd);
      RaiseErrno(saved, "cannot map it into memory");
    }
    data_ = static_cast<const char*>(mapping_);
    watchSlot_ = WatchMapping(mapping_, size_);
  }
  ::close(fd);  // the mapping stays valid without the descriptor
  name_ = name;
  open_ = true;
}

void MappedFile::Close() {
  UnwatchMapping(watchSlot_);
  watchSlot_ = -1;
  if (mapping_ != nullptr) ::munmap(mapping_, size_);
  mapping_ = nullptr;
  copy_.reset();
  cutShort_ = false;
  data_ = nullptr;
  size_ = 0;
  open_ = false;
}

void MappedFile::CheckNotCutShort() const {
  if (cutShort_ || MappingFaulted(watchSlot_))
    RaiseError(kPermissionDenied, std::string(kChangedMeanwhileText));
}

void MappedFile::CheckUnchanged() const {
  CheckNotCutShort();
  struct stat now {};
  if (::stat(name_.c_str(), &now) != 0) {
    if (errno == ENOENT) RaiseError(kPermissionDenied, std::string(kChangedMeanwhileText));
    RaiseErrno(errno, "cannot read its status");
  }
  if (now.st_dev != status_.st_dev || now.st_ino != status_.st_ino ||
      now.st_size != status_.st_size || !SameTime(now.st_mtim, status_.st_mtim) ||
      !SameTime(now.st_ctim, status_.st_ctim)) {
    RaiseError(kPermissionDenied, std::string(kChangedMeanwhileText));
  }
}

}  // namespace bastidy
