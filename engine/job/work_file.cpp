#include "engine/job/work_file.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <vector>

#include "engine/job/file_names.h"
#include "platform/file_service.h"
#include "text/errors.h"

namespace bastidy {

namespace {

constexpr int kCreateAttempts = 16;

std::mutex gCleanedMutex;
std::set<std::string> gCleaned;  // directories whose leftovers are gone

// LockExclusively: an exclusive lock that no other run can take while this
// descriptor, or a copy of it, is open. A file system without locks cannot
// lock at all: the work file is still unique then, and no other run can
// take it for a leftover either.

// Whether `name` still leads to the file open as `fd`.
bool StillNamed(int fd, const std::string& name) {
  FileStatus open, named;
  return StatusOfDescriptor(fd, open) && StatusOfName(name, named, false) &&
         open.identity == named.identity;
}

void RemoveIfLeftover(const std::string& workName) {
  int fd = OpenWithoutFollowing(workName);
  if (fd < 0) return;
  FileStatus status;
  if (StatusOfDescriptor(fd, status) && status.kind == FileKind::kRegular &&
      LockExclusively(fd) == LockResult::kLocked && StillNamed(fd, workName)) {
    // The run died before the new text took the source's name, so its
    // second name of the original text, if any, names the source too.
    std::string backupName = TempBackupNameOf(workName);
    FileStatus backup;
    if (StatusOfName(backupName, backup, false) && backup.kind == FileKind::kRegular &&
        backup.links > 1) {
      RemoveFile(backupName);
    }
    RemoveFile(workName);
  }
  CloseFile(fd);
}

}  // namespace

void RemoveLeftoverWorkFiles(const std::string& directory) {
  std::vector<std::string> names;
  if (!ListDirectory(directory, names)) return;
  std::string prefix = directory.find_last_of(kDirectorySeparators) == directory.size() - 1
                           ? directory
                           : directory + "/";
  for (const std::string& name : names) {
    if (IsTempFileName(name)) RemoveIfLeftover(prefix + name);
  }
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

void CreateLockedWorkFile(LineWriter& work, const std::string& sourceName) {
  RemoveLeftoversBeside(sourceName);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string workName = TempFileNameFor(sourceName, NewRunTag());
    int fd = CreateNewFile(workName, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) RaiseErrno(errno, "cannot create the work file " + workName);
    // Another run that cleaned up between the creation and the lock has
    // removed it: start again under a new name.
    if (LockExclusively(fd) == LockResult::kHeldElsewhere || !StillNamed(fd, workName)) {
      CloseFile(fd);
      continue;
    }
    work.AdoptDescriptor(fd, workName);
    return;
  }
  RaiseError(kPathFileAccessError, "cannot create a work file of its own beside it");
}

}  // namespace bastidy
