#include "organizer/replace_original.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <source_location>

#include "organizer/file_names.h"
#include "organizer/output_writer.h"
#include "organizer/system_calls.h"

namespace bastidy {

namespace {

bool SameFile(const struct stat& file, const std::string& otherName) {
  struct stat other {};
  return ::lstat(otherName.c_str(), &other) == 0 && other.st_dev == file.st_dev &&
         other.st_ino == file.st_ino;
}

// The numbered error for a failed call, kept instead of thrown.
BasicError ErrnoError(int errnoValue, const std::string& what,
                      std::source_location where = std::source_location::current()) {
  try {
    RaiseErrno(errnoValue, what, where);
  } catch (const BasicError& error) {
    return error;
  }
}

ReplaceResult Failure(const BasicError& error, std::string message) {
  return {false, std::move(message), error};
}

void KeepPermissionsOf(const std::string& sourceName, LineWriter& work) {
  struct stat source {};
  if (::stat(sourceName.c_str(), &source) != 0) RaiseErrno(errno, "cannot read its status");
  if (::fchmod(work.Descriptor(), source.st_mode & 07777) != 0) {
    RaiseErrno(errno, "cannot set the permissions of " + work.Name());
  }
}

// Makes the renames themselves durable; a failure here loses nothing.
void SyncDirectoryOf(const std::string& name) {
  size_t slash = name.rfind('/');
  std::string directory = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void CheckSourceCanBeReplaced(const std::string& sourceName, bool keepBackup) {
  struct stat source {};
  if (::stat(sourceName.c_str(), &source) != 0) RaiseErrno(errno, "cannot open");
  if (SameFile(source, WorkFileNameOf(sourceName))) {
    RaiseError(kPathFileAccessError, "it is the work file " + std::string(TempFileName) +
                                         " itself; rename it and run again");
  }
  if (keepBackup && SameFile(source, BackupNameOf(sourceName))) {
    RaiseError(kPathFileAccessError, "it would be its own backup " + BackupNameOf(sourceName) +
                                         "; rename it and run again");
  }
}

void CreateWorkFile(LineWriter& work, const std::string& sourceName, LineEnd ending,
                    bool keepBackup) {
  CheckSourceCanBeReplaced(sourceName, keepBackup);
  std::string workName = WorkFileNameOf(sourceName);
  if (::unlink(workName.c_str()) != 0 && errno != ENOENT) {
    RaiseErrno(errno, "cannot remove the old work file " + workName);
  }
  // Private until it is complete; it gets the source's permissions then.
  work.CreateForWriting(workName, ending, 0600);
}

ReplaceResult ReplaceOriginal(LineWriter& work, const std::string& sourceName, bool keepBackup) {
  IgnoreErrors = true;
  const std::string workName = work.Name();
  const std::string backupName = BackupNameOf(sourceName);
  const std::string unchanged = "; " + sourceName + " is unchanged";

  // 1. The whole new text, with the source's permission bits, on the disk.
  try {
    KeepPermissionsOf(sourceName, work);
    work.Sync();
    work.Close();
  } catch (const BasicError& error) {
    AbandonWrite(work);
    return Failure(error, "could not finish the new text: " + error.Explanation() + unchanged);
  }

  // 2. The source becomes the backup; an old backup is replaced in the same
  // step, so until here it is intact.
  if (keepBackup && SystemCalls.rename(sourceName.c_str(), backupName.c_str()) != 0) {
    int renameErrno = errno;
    BasicError error = ErrnoError(renameErrno, "cannot rename " + sourceName + " to " + backupName);
    ::unlink(workName.c_str());
    return Failure(error, "could not rename it to " + backupName + " (" +
                              std::strerror(renameErrno) + ")" + unchanged);
  }

  // 3. The new text takes the source's name; if it cannot, the source comes
  // back from the backup.
  if (SystemCalls.rename(workName.c_str(), sourceName.c_str()) != 0) {
    int renameErrno = errno;
    BasicError error = ErrnoError(renameErrno, "cannot rename " + workName + " to " + sourceName);
    std::string reason = std::string(" (") + std::strerror(renameErrno) + ")";
    if (keepBackup && SystemCalls.rename(backupName.c_str(), sourceName.c_str()) != 0) {
      return Failure(error, "could not put the new text in place" + reason +
                                " nor move the original back: the original text is in " +
                                backupName + ", the new text in " + workName);
    }
    ::unlink(workName.c_str());
    return Failure(error, "could not put the new text in place" + reason + unchanged);
  }

  SyncDirectoryOf(sourceName);
  if (!keepBackup) return {true, "Done! Original replaced, no backup kept.", std::nullopt};
  return {true, "Done! Original Saved as " + backupName, std::nullopt};
}

}  // namespace bastidy
