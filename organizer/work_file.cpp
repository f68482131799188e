#include "organizer/work_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "organizer/errors.h"
#include "organizer/file_names.h"

namespace bastidy {

namespace {

constexpr int kCreateAttempts = 16;

std::mutex gCleanedMutex;
std::set<std::string> gCleaned;  // directories whose leftovers are gone

// An exclusive lock that no other run can take while this descriptor, or a
// copy of it, is open. A file system without locks cannot lock at all: the
// work file is still unique then, and no other run can take it for a
// leftover either.
enum class LockResult { kLocked, kHeldElsewhere, kNoLocks };

LockResult LockExclusively(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? LockResult::kHeldElsewhere : LockResult::kNoLocks;
  }
  return LockResult::kLocked;
}

// Whether `name` still leads to the file open as `fd`.
bool StillNamed(int fd, const std::string& name) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::lstat(name.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

void RemoveIfLeftover(const std::string& workName) {
  int fd = ::open(workName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      LockExclusively(fd) == LockResult::kLocked && StillNamed(fd, workName)) {
    // The run died before the new text took the source's name, so its
    // second name of the original text, if any, names the source too.
    std::string backupName = TempBackupNameOf(workName);
    struct stat backup {};
    if (::lstat(backupName.c_str(), &backup) == 0 && S_ISREG(backup.st_mode) &&
        backup.st_nlink > 1) {
      ::unlink(backupName.c_str());
    }
    ::unlink(workName.c_str());
  }
  ::close(fd);
}

}  // namespace

void RemoveLeftoverWorkFiles(const std::string& directory) {
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  std::string prefix = directory.ends_with('/') ? directory : directory + "/";
  while (const dirent* entry = ::readdir(listing)) {
    if (IsTempFileName(entry->d_name)) RemoveIfLeftover(prefix + entry->d_name);
  }
  ::closedir(listing);
}

void RemoveLeftoversBeside(const std::string& sourceName) {
  const std::string directory = DirectoryOf(sourceName);
  {
    std::lock_guard<std::mutex> hold(gCleanedMutex);
    if (!gCleaned.insert(directory).second) return;
  }
  RemoveLeftoverWorkFiles(directory);
}

void ResetLeftoverCleanup() {
  std::lock_guard<std::mutex> hold(gCleanedMutex);
  gCleaned.clear();
}

void CreateLockedWorkFile(LineWriter& work, const std::string& sourceName, LineEnd ending) {
  RemoveLeftoversBeside(sourceName);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string workName = TempFileNameFor(sourceName, NewRunTag());
    int fd = ::open(workName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) RaiseErrno(errno, "cannot create the work file " + workName);
    // Another run that cleaned up between the creation and the lock has
    // removed it: start again under a new name.
    if (LockExclusively(fd) == LockResult::kHeldElsewhere || !StillNamed(fd, workName)) {
      ::close(fd);
      continue;
    }
    work.AdoptDescriptor(fd, workName, ending);
    return;
  }
  RaiseError(kPathFileAccessError, "cannot create a work file of its own beside it");
}

}  // namespace bastidy
