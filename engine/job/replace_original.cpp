#include "engine/job/replace_original.h"

#include <cerrno>
#include <cstring>
#include <source_location>
#include <vector>

#include "engine/job/file_names.h"
#include "engine/job/work_file.h"
#include "engine/write/output_writer.h"
#include "platform/file_service.h"
#include "text/system_calls.h"

namespace bastidy {

namespace {

bool SameFile(const FileStatus& file, const std::string& otherName) {
  FileStatus other;
  return StatusOfName(otherName, other, false) && other.identity == file.identity;
}

bool Exists(const std::string& name) {
  FileStatus status;
  return StatusOfName(name, status, false);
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

std::string Reason(int errnoValue) {
  return " (" + SystemErrorText(errnoValue) + ")";
}

ReplaceResult Failure(const BasicError& error, std::string message) {
  ReplaceResult result;
  result.message = std::move(message);
  result.error = error;
  return result;
}

ReplaceResult Success(std::string message) {
  ReplaceResult result;
  result.ok = true;
  result.message = std::move(message);
  return result;
}

// The owner first: giving a file away clears its set-user and set-group
// bits. Where the process may not give the file to the source's owner, it
// keeps at least the group if it may; neither is an error.
void KeepOwnerAndPermissions(const FileStatus& source, int fd, const std::string& name) {
  if (SystemCalls.fchown(fd, source.owner, source.group) != 0) {
    SystemCalls.fchown(fd, static_cast<FileOwner>(-1), source.group);
  }
  if (SetFilePermissions(fd, source.permissions) != 0) {
    RaiseErrno(errno, "cannot set the permissions of " + name);
  }
}

// A synced copy of the source under `copyName`, for file systems that have
// no hard links (or refuse one to this process).
void CopyOriginal(const std::string& sourceName, const std::string& copyName,
                  const FileStatus& status) {
  int in = OpenFileForReading(sourceName);
  if (in < 0) RaiseErrno(errno, "cannot open " + sourceName + " to copy it");
  int fd = CreateNewFile(copyName, 0600);
  if (fd < 0) {
    int saved = errno;
    CloseFile(in);
    RaiseErrno(saved, "cannot create " + copyName);
  }
  LineWriter copy;
  copy.AdoptDescriptor(fd, copyName);
  try {
    std::vector<char> buffer(256 * 1024);
    while (true) {
      ssize_t got = SystemCalls.read(in, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) RaiseErrno(errno, "cannot read " + sourceName + " to copy it");
      if (got == 0) break;
      copy.Write({buffer.data(), static_cast<size_t>(got)});
    }
    KeepOwnerAndPermissions(status, fd, copyName);
    copy.Sync();
    copy.Close();
  } catch (...) {
    CloseFile(in);
    copy.Discard();
    RemoveFile(copyName);
    throw;
  }
  CloseFile(in);
}

// The original text's second name: a hard link, else a synced copy.
void GiveOriginalSecondName(const std::string& sourceName, const std::string& secondName,
                            const FileStatus& status) {
  if (SystemCalls.link(sourceName.c_str(), secondName.c_str()) == 0) return;
  int linkErrno = errno;
  if (linkErrno == EPERM || linkErrno == EMLINK || linkErrno == ENOTSUP ||
      linkErrno == EOPNOTSUPP || linkErrno == ENOSYS) {
    return CopyOriginal(sourceName, secondName, status);
  }
  RaiseErrno(linkErrno, "cannot link " + sourceName + " to " + secondName);
}

}  // namespace

void CheckSourceCanBeReplaced(const std::string& sourceName, bool keepBackup, BackupStyle style) {
  FileStatus source;
  if (!StatusOfName(sourceName, source, true)) RaiseErrno(errno, "cannot open");
  const std::string fileName = FileNameOf(sourceName);
  if (IsTempFileName(fileName) || IsTempBackupName(fileName)) {
    RaiseError(kPathFileAccessError,
               "it is named like a work file of bastidy, which a later run may remove; "
               "rename it and run again");
  }
  if (keepBackup && SameFile(source, BackupNameOf(sourceName, style))) {
    RaiseError(kPathFileAccessError, "it would be its own backup " +
                                         BackupNameOf(sourceName, style) +
                                         "; rename it and run again");
  }
}

void CreateWorkFile(LineWriter& work, const std::string& sourceName, bool keepBackup,
                    BackupStyle style) {
  CheckSourceCanBeReplaced(sourceName, keepBackup, style);
  CreateLockedWorkFile(work, sourceName);
}

ReplaceResult ReplaceOriginal(LineWriter& work, const MappedFile& source,
                              const std::string& sourceName, bool keepBackup, BackupStyle style) {
  IgnoreErrors = true;
  const std::string workName = work.Name();
  const std::string backupName = BackupNameOf(sourceName, style);
  const std::string secondName = TempBackupNameOf(workName);
  const std::string unchanged = "; " + sourceName + " is unchanged";

  // 1. The whole new text, with the source's owner and permission bits, on
  // the disk.
  try {
    KeepOwnerAndPermissions(source.Status(), work.Descriptor(), workName);
    work.Sync();
  } catch (const BasicError& error) {
    AbandonWrite(work);
    return Failure(error, "could not finish the new text: " + error.Explanation() + unchanged);
  }

  // 2. Another program's change to the source is never undone or mixed in.
  try {
    source.CheckUnchanged();
  } catch (const BasicError& error) {
    AbandonWrite(work);
    ReplaceResult result = Failure(
        error, error.Explanation() + "; it is left as it is now, with no backup made. Run again.");
    result.changedMeanwhile = error.Explanation() == kChangedMeanwhileText;
    return result;
  }

  // 3. The original text gets a second name; the old backup is still there.
  if (keepBackup) {
    try {
      GiveOriginalSecondName(sourceName, secondName, source.Status());
    } catch (const BasicError& error) {
      AbandonWrite(work);
      return Failure(error, "could not keep the original text: " + error.Explanation() + unchanged);
    }
  }

  // 4. The new text takes the source's name in one step.
  if (SystemCalls.rename(workName.c_str(), sourceName.c_str()) != 0) {
    int renameErrno = errno;
    BasicError error = ErrnoError(renameErrno, "cannot rename " + workName + " to " + sourceName);
    if (keepBackup) RemoveFile(secondName);
    AbandonWrite(work);
    return Failure(error, "could not put the new text in place" + Reason(renameErrno) + unchanged);
  }
  // From here the work file's name is gone: it is the source.
  work.Discard();

  // 5. The original text becomes the backup, replacing the old one in the
  // same step. If it cannot, the original text goes back to the source's
  // name and the new text is given up.
  if (keepBackup && SystemCalls.rename(secondName.c_str(), backupName.c_str()) != 0) {
    int renameErrno = errno;
    BasicError error = ErrnoError(renameErrno, "cannot rename " + secondName + " to " + backupName);
    const std::string oldBackup =
        Exists(backupName) ? "; " + backupName + " still holds the old backup" : "";
    if (SystemCalls.rename(secondName.c_str(), sourceName.c_str()) == 0) {
      return Failure(error, "could not make the backup " + backupName + Reason(renameErrno) +
                                unchanged + oldBackup);
    }
    ReplaceResult result =
        Failure(error, "could not make the backup " + backupName + Reason(renameErrno) +
                           ": the new text is in " + sourceName + ", the original text in " +
                           secondName + oldBackup);
    result.originalIn = secondName;
    return result;
  }

  // Makes the renames themselves durable; a failure here loses nothing.
  SyncDirectoryOf(sourceName);
  if (!keepBackup) return Success("Done! Original replaced, no backup kept.");
  return Success("Done! Original Saved as " + backupName);
}

}  // namespace bastidy
