/*
 * Carries out file, directory and process requests through POSIX calls, mostly passing the
 * system's result and errno straight back, so errno must be read before anything else can change
 * it. Descriptors returned by the open and create functions belong to the caller, who ends them
 * with CloseFile. Both status functions fill their result through the same helper, and a flag
 * shared across the program decides whether views are really unmapped. Helpers that return text
 * write to their output argument only once the system call has succeeded, except for the scratch
 * file's name.
 */
#include "platform/file_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace bastidy {

namespace {

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode)) return FileKind::kPipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  if (S_ISLNK(mode)) return FileKind::kLink;
  return FileKind::kOther;
}

void Fill(const struct stat& info, FileStatus& status) {
  status.kind = KindOf(info.st_mode);
  status.size = static_cast<std::uint64_t>(info.st_size);
  // An inode number repeats across file systems, so only device and inode together tell whether
  // two names are the same file.
  status.identity = {static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)};
  // Drops the file type, which kind already holds, and keeps the set-ID and sticky bits: 0100644
  // becomes 0644.
  status.permissions = info.st_mode & 07777;
  status.owner = info.st_uid;
  status.group = info.st_gid;
  status.links = static_cast<std::uint64_t>(info.st_nlink);
  // One count of nanoseconds: 2 s and 5 ns give 2000000005. The cast comes first so that the
  // multiplication is done in 64 bits.
  status.modified =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  status.changed =
      static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
}

// Set by LeaveMappingsToExit.
bool gLeaveMappings = false;

}  // namespace

int OpenFileForReading(const std::string& name) {
  // O_NONBLOCK: opening a pipe must not wait for a writer before it can be
  // refused. It changes nothing for a regular file.
  return ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int CreateFileForWriting(const std::string& name, unsigned permissions) {
  // An existing file is emptied by the open itself and keeps its permissions; those given here,
  // less the umask, apply only to a new file. A symbolic link as the last part of the name makes
  // the open fail.
  return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                static_cast<mode_t>(permissions));
}

int CreateNewFile(const std::string& name, unsigned permissions) {
  // O_EXCL makes the existence check and the creation one step: a name already taken, even by a
  // dangling link, fails with EEXIST.
  return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                static_cast<mode_t>(permissions));
}

int OpenWithoutFollowing(const std::string& name) {
  return ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool StatusOfDescriptor(int fd, FileStatus& status) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  Fill(info, status);
  return true;
}

bool StatusOfName(const std::string& name, FileStatus& status, bool followLinks) {
  struct stat info {};
  if ((followLinks ? ::stat(name.c_str(), &info) : ::lstat(name.c_str(), &info)) != 0) {
    return false;
  }
  Fill(info, status);
  return true;
}

const char* MapFileReadOnly(int fd, std::size_t size) {
  // A size of 0 is refused by mmap, so an empty file gives null here. The view stays valid after
  // the descriptor is closed.
  void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  return view == MAP_FAILED ? nullptr : static_cast<const char*>(view);
}

void UnmapFile(const char* view, std::size_t size) {
  if (!gLeaveMappings) ::munmap(const_cast<char*>(view), size);
}

void LeaveMappingsToExit(bool leave) {
  gLeaveMappings = leave;
}

ssize_t WritePieces(int fd, const WritePiece* pieces, int count) {
  return ::writev(fd, pieces, count);
}

ssize_t ReadFromFile(int fd, void* buffer, std::size_t size) {
  return ::read(fd, buffer, size);
}

ssize_t ReadFromFileAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
  // Leaves the descriptor's own file position alone, unlike ReadFromFile.
  return ::pread(fd, buffer, size, static_cast<off_t>(offset));
}

int SyncFile(int fd) {
  return ::fsync(fd);
}

int CloseFile(int fd) {
  return ::close(fd);
}

int SetFilePermissions(int fd, unsigned permissions) {
  return ::fchmod(fd, static_cast<mode_t>(permissions & 07777));
}

int ChangeOwner(int fd, FileOwner owner, FileGroup group) {
  return ::fchown(fd, owner, group);
}

// A file system without locks cannot lock at all: the caller goes on
// without one.
LockResult LockExclusively(int fd) {
  // LOCK_NB returns at once instead of waiting for the holder; only an interrupting signal leads
  // to another try.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? LockResult::kHeldElsewhere : LockResult::kNoLocks;
  }
  return LockResult::kLocked;
}

// Fails when newName exists, where RenameFile would replace it.
int LinkFile(const char* existing, const char* newName) {
  return ::link(existing, newName);
}

int RenameFile(const char* from, const char* to) {
  return ::rename(from, to);
}

int RemoveFile(const std::string& name) {
  return ::unlink(name.c_str());
}

void SyncDirectoryOf(const std::string& name) {
  size_t slash = name.find_last_of(kDirectorySeparators);
  // The separator stays, so that "/x" gives "/" and not an empty name; "a/b" gives "a/" and a bare
  // "b" gives ".".
  std::string directory = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int CreateScratchFile(std::string& name) {
  const char* directory = std::getenv("TMPDIR");
  name = std::string(directory && *directory ? directory : "/tmp") + "/bastidy.XXXXXX";
  // mkstemp writes the chosen letters over the X's, so it needs a writable, terminated copy. On
  // failure name still holds the pattern.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  int fd = ::mkstemp(buffer.data());
  if (fd >= 0) name = buffer.data();
  return fd;
}

bool LinkTarget(const std::string& name, std::string& target) {
  struct stat status {};
  // realpath also succeeds for names that are no links, so this check comes first.
  if (::lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return false;
  // Follows the whole chain to an absolute path; a dangling link gives null. The result comes from
  // malloc, hence free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return false;
  target = resolved.get();
  return true;
}

bool ListDirectory(const std::string& directory, std::vector<std::string>& names) {
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return false;
  for (;;) {
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) break;
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // Kept across closedir, which may set errno itself. After a failure, names still holds the
  // entries read so far.
  int failure = errno;
  ::closedir(listing);
  errno = failure;
  return failure == 0;
}

bool FullDirectoryPath(const std::string& directory, std::string& path) {
  return ResolvedPath(directory, path);
}

bool ResolvedPath(const std::string& name, std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return false;
  path = resolved.get();
  return true;
}

bool WorkingDirectory(std::string& path) {
  std::vector<char> buffer(256);
  // ERANGE means the path did not fit: the buffer grows from 256 to 512, 1024 and so on.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
  path = buffer.data();
  return true;
}

bool ChangeWorkingDirectory(const std::string& path) {
  return ::chdir(path.c_str()) == 0;
}

int UsableCores() {
  // A container or taskset may hold the process below the machine's cores.
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return CPU_COUNT(&allowed);
  }
  // Reached when the affinity mask cannot be read; the library may answer 0 for unknown, which
  // counts as one core.
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

bool MatchesPathPattern(const std::string& pattern, const std::string& text) {
  // Wildcards match neither a slash nor a leading dot: "*.txt" matches "a.txt" but not "d/a.txt"
  // or ".b.txt".
  return ::fnmatch(pattern.c_str(), text.c_str(), FNM_PATHNAME | FNM_PERIOD) == 0;
}

bool IsTerminal(int fd) {
  return ::isatty(fd) != 0;
}

int CurrentProcessId() {
  return static_cast<int>(::getpid());
}

// getentropy asks the kernel alone. std::random_device first probes the
// processor for its random instructions, and on a virtual machine each probe
// is a trip to the host: slow enough to show in a one-file run.
std::uint64_t RandomSeed() {
  std::uint64_t seed = 0;
  if (::getentropy(&seed, sizeof seed) == 0) return seed;
  return std::random_device{}();
}

std::string SystemErrorText(int errnoValue) {
  return std::strerror(errnoValue);
}

}  // namespace bastidy
