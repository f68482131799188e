// The least any safe rewrite of a file in place must do, with no
// organizing: the file's bytes written to a work file in one write, the work
// file made durable, the file renamed to its backup, the work file renamed
// onto the file's name, and the directory made durable. The organizer's
// benchmark times bastidy against this on the same file.
//
//   bastidy_safe_copy_floor FILE
//
// The work file and the backup are named after FILE: its name without the
// extension, then ".$$$" and ".BAK".

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "bastidy_safe_copy_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  return 1;
}

std::string WithExtension(const std::string& name, const char* extension) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasDot ? name.substr(0, dot) : name) + extension;
}

bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t done = ::write(fd, bytes, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    count -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bastidy_safe_copy_floor FILE\n");
    return 2;
  }
  const std::string source = argv[1];
  const std::string work = WithExtension(source, ".$$$");
  const std::string backup = WithExtension(source, ".BAK");

  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail("open " + source);
  struct stat status {};
  if (::fstat(in, &status) != 0) return Fail("stat " + source);
  const size_t size = static_cast<size_t>(status.st_size);
  const char* bytes = nullptr;
  if (size > 0) {
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in, 0);
    if (mapping == MAP_FAILED) return Fail("mmap " + source);
    bytes = static_cast<const char*>(mapping);
  }

  const int out = ::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return Fail("create " + work);
  if (!WriteAll(out, bytes, size)) return Fail("write " + work);
  if (::fchmod(out, status.st_mode & 07777) != 0) return Fail("chmod " + work);
  if (::fsync(out) != 0) return Fail("fsync " + work);
  if (::close(out) != 0) return Fail("close " + work);

  if (::rename(source.c_str(), backup.c_str()) != 0) return Fail("rename " + source);
  if (::rename(work.c_str(), source.c_str()) != 0) return Fail("rename " + work);

  const size_t slash = source.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : source.substr(0, slash + 1);
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Fail("open " + directory);
  if (::fsync(dir) != 0) return Fail("fsync " + directory);
  ::close(dir);
  return 0;
}
