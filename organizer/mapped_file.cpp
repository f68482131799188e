#include "organizer/mapped_file.h"

#include <cerrno>

#include "organizer/errors.h"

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

}  // namespace

void MappedFile::Open(const std::string& name) {
  Close();
  int fd = OpenFileForReading(name);
  if (fd < 0) RaiseErrno(errno, "cannot open");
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
  if (size_ > 0) {
    mapping_ = MapFileReadOnly(fd, size_);
    if (mapping_ == nullptr) {
      int saved = errno;
      size_ = 0;
      CloseFile(fd);
      RaiseErrno(saved, "cannot map it into memory");
    }
    data_ = mapping_;
  }
  CloseFile(fd);  // the mapping stays valid without the descriptor
  open_ = true;
}

void MappedFile::Close() {
  if (mapping_ != nullptr) UnmapFile(mapping_, size_);
  mapping_ = nullptr;
  data_ = nullptr;
  size_ = 0;
  open_ = false;
}

}  // namespace bastidy
