// Putting the rewritten text in the source's place, keeping the old text as
// its backup, without ever losing the source.
//
// The order of the steps, as in any lockfile protocol:
//   1. the work file, written in full, gets the source's owner and
//      permission bits and is synced;
//   2. the source must still be the file that was read, or nothing happens;
//   3. the original text gets a second name of the run (a hard link, or a
//      synced copy where the file system has none);
//   4. the work file is renamed onto the source: one atomic step, so the
//      source's name always holds a whole text;
//   5. the second name is renamed onto the backup name, which until then
//      holds the old backup.
// A step that fails undoes the ones before it, so the source keeps its text
// and an old backup stays as it was; a failure is never reported as success.
#pragma once

#include <optional>
#include <string>

#include "engine/job/file_names.h"
#include "text/errors.h"
#include "text/mapped_file.h"
#include "text/text_file.h"

namespace bastidy {

struct ReplaceResult {
  bool ok = false;
  // "Done! Original Saved as PROG.BAK", or what failed and what that left.
  std::string message;
  // The failure, with its number, when a step failed.
  std::optional<BasicError> error;
  // Set when the source changed while it was being organized.
  bool changedMeanwhile = false;
  // Where the original text is when a failure left it under neither the
  // source's name nor the backup name.
  std::string originalIn;
};

// Raises 75 when replacing the source would destroy it: it is named like a
// work file of some run, or (with a backup) its backup name names the same
// file, as «X.BAK» does. Files are compared, not names, since some file
// systems ignore case.
void CheckSourceCanBeReplaced(const std::string& sourceName, bool keepBackup,
                              BackupStyle style = BackupStyle::kReplaceExtension);

// Checks the source as above, then creates the work file of this run beside
// it (see work_file.h).
void CreateWorkFile(LineWriter& work, const std::string& sourceName, bool keepBackup,
                    BackupStyle style = BackupStyle::kReplaceExtension);

// The backup step, on a work file that holds the whole new text and is still
// open; `source` is the source as it was read. Switches IgnoreErrors on.
// Never raises: every failure is in the result, and in every failure the
// source's name holds a whole text and the message says where each text is.
// The backup is named in `style`.
ReplaceResult ReplaceOriginal(LineWriter& work, const MappedFile& source,
                              const std::string& sourceName, bool keepBackup,
                              BackupStyle style = BackupStyle::kReplaceExtension);

}  // namespace bastidy
