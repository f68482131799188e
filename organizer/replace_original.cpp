#include "organizer/replace_original.h"

#include <cerrno>
#include <cstring>
#include <source_location>

#include "organizer/file_names.h"
#include "organizer/output_writer.h"
#include "organizer/system_calls.h"
#include "platform/file_service.h"

namespace bastidy {

namespace {

bool SameFile(const FileStatus& file, const std::string& otherName) {
  FileStatus other;
  return StatusOfName(otherName, other, false) && other.identity == file.identity;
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
  FileStatus source;
  if (!StatusOfName(sourceName, source, true)) RaiseErrno(errno, "cannot read its status");
  if (SetFilePermissions(work.Descriptor(), source.permissions) != 0) {
    RaiseErrno(errno, "cannot set the permissions of " + work.Name());
  }
}

}  // namespace

void CheckSourceCanBeReplaced(const std::string& sourceName, bool keepBackup) {
  FileStatus source;
  if (!StatusOfName(sourceName, source, true)) RaiseErrno(errno, "cannot open");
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
  if (RemoveFile(workName) != 0 && errno != ENOENT) {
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
    RemoveFile(workName);
    return Failure(error, "could not rename it to " + backupName + " (" +
                              SystemErrorText(renameErrno) + ")" + unchanged);
  }

  // 3. The new text takes the source's name; if it cannot, the source comes
  // back from the backup.
  if (SystemCalls.rename(workName.c_str(), sourceName.c_str()) != 0) {
    int renameErrno = errno;
    BasicError error = ErrnoError(renameErrno, "cannot rename " + workName + " to " + sourceName);
    std::string reason = " (" + SystemErrorText(renameErrno) + ")";
    if (keepBackup && SystemCalls.rename(backupName.c_str(), sourceName.c_str()) != 0) {
      return Failure(error, "could not put the new text in place" + reason +
                                " nor move the original back: the original text is in " +
                                backupName + ", the new text in " + workName);
    }
    RemoveFile(workName);
    return Failure(error, "could not put the new text in place" + reason + unchanged);
  }

  // Makes the renames themselves durable; a failure here loses nothing.
  SyncDirectoryOf(sourceName);
  if (!keepBackup) return {true, "Done! Original replaced, no backup kept.", std::nullopt};
  return {true, "Done! Original Saved as " + backupName, std::nullopt};
}

}  // namespace bastidy
