#include "text/mapped_file.h"

#include <algorithm>
#include <cerrno>

#include "platform/mapping_faults.h"
#include "text/errors.h"

namespace bastidy {

namespace {

const char* KindOfSpecialFile(FileKind kind) {
  switch (kind) {
    case FileKind::kDirectory:
      return "is a directory, not a text file";
    case FileKind::kPipe:
      return "is a pipe, not a text file";
    case FileKind::kDevice:
      return "is a device, not a text file";
    case FileKind::kSocket:
      return "is a socket, not a text file";
    default:
      return "is not a regular file";
  }
}

// Files up to this size are read rather than mapped. Reading is what lets
// many small files be organized on several threads at once: mapping each of
// them would have the threads queue for the address-space lock. A read costs
// a fresh page of memory, faulted in and zeroed, for every 4 KB, though,
// which a mapping of a file already in the page cache does not; above this
// size that costs a run more than the mapping does.
constexpr size_t kReadWholeLimit = 1 << 19;

}  // namespace

void MappedFile::ReadWhole(int fd) {
  copy_ = std::make_unique_for_overwrite<char[]>(size_);
  size_t got = 0;
  while (got < size_) {
    ssize_t part = ReadFromFileAt(fd, copy_.get() + got, size_ - got, got);
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) {
      int saved = errno;
      copy_.reset();
      size_ = 0;
      CloseFile(fd);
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
  // A pipe is opened without waiting for a writer, so that it can be
  // refused at once.
  int fd = OpenFileForReading(name);
  if (fd < 0) {
    int saved = errno;
    // A socket cannot be opened at all; say what it is rather than why.
    FileStatus status;
    if (saved == ENXIO && StatusOfName(name, status, true) && status.kind != FileKind::kRegular) {
      RaiseError(kPathFileAccessError, KindOfSpecialFile(status.kind));
    }
    RaiseErrno(saved, "cannot open");
  }
  if (!StatusOfDescriptor(fd, status_)) {
    int saved = errno;
    CloseFile(fd);
    RaiseErrno(saved, "cannot read its status");
  }
  if (status_.kind != FileKind::kRegular) {
    CloseFile(fd);
    RaiseError(kPathFileAccessError, KindOfSpecialFile(status_.kind));
  }
  size_ = static_cast<size_t>(status_.size);
  if (size_ > 0 && size_ <= kReadWholeLimit) {
    ReadWhole(fd);
  } else if (size_ > 0) {
    mapping_ = MapFileReadOnly(fd, size_);
    if (mapping_ == nullptr) {
      int saved = errno;
      size_ = 0;
      CloseFile(fd);
      RaiseErrno(saved, "cannot map it into memory");
    }
    data_ = mapping_;
    watchSlot_ = WatchMapping(mapping_, size_);
  }
  if (watchSlot_ >= 0) {
    // Cut short within its last page, the file faults nowhere: the rest of
    // that page reads as zeros. Only its size then tells.
    fd_ = fd;
  } else {
    CloseFile(fd);  // the mapping stays valid without the descriptor
  }
  name_ = name;
  open_ = true;
}

void MappedFile::HoldCopy(const std::string& name, std::string_view bytes) {
  Close();
  size_ = bytes.size();
  copy_ = std::make_unique_for_overwrite<char[]>(size_);
  std::copy(bytes.begin(), bytes.end(), copy_.get());
  data_ = copy_.get();
  name_ = name;
  held_ = true;
  open_ = true;
}

void MappedFile::Close() {
  if (fd_ >= 0) CloseFile(fd_);
  fd_ = -1;
  UnwatchMapping(watchSlot_);
  watchSlot_ = -1;
  if (mapping_ != nullptr) UnmapFile(mapping_, size_);
  mapping_ = nullptr;
  copy_.reset();
  cutShort_ = false;
  held_ = false;
  data_ = nullptr;
  size_ = 0;
  open_ = false;
}

void MappedFile::CheckNotCutShort() const {
  FileStatus now;
  if (cutShort_ || MappingFaulted(watchSlot_) ||
      (fd_ >= 0 && StatusOfDescriptor(fd_, now) && now.size != status_.size)) {
    RaiseError(kChangedMeanwhile, std::string(kChangedMeanwhileText));
  }
}

void MappedFile::CheckUnchanged() const {
  CheckNotCutShort();
  if (held_) return;
  FileStatus now;
  if (!StatusOfName(name_, now, true)) {
    if (errno == ENOENT) RaiseError(kChangedMeanwhile, std::string(kChangedMeanwhileText));
    RaiseErrno(errno, "cannot read its status");
  }
  if (!(now.identity == status_.identity) || now.size != status_.size ||
      now.modified != status_.modified || now.changed != status_.changed) {
    RaiseError(kChangedMeanwhile, std::string(kChangedMeanwhileText));
  }
}

}  // namespace bastidy
