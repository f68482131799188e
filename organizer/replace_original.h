// Putting the rewritten text in the source's place, keeping the old text as
// its backup, without ever losing the source.
//
// The order of the steps, as in any lockfile protocol: the work file is
// written in full, given the source's permission bits, flushed and synced;
// then the source moves to its backup name and the work file to the source's
// name; when that last move fails, the backup moves back. A failure is never
// reported as success.
#pragma once

#include <optional>
#include <string>

#include "organizer/errors.h"
#include "organizer/text_file.h"

namespace bastidy {

struct ReplaceResult {
  bool ok = false;
  // "Done! Original Saved as PROG.BAK", or what failed and what that left.
  std::string message;
  // The failure, with its number, when a step failed.
  std::optional<BasicError> error;
};

// Raises 75 when replacing the source would destroy it: it is the work file
// itself, or (with a backup) its backup name names the same file, as «X.BAK»
// does. Files are compared, not names, since some file systems ignore case.
void CheckSourceCanBeReplaced(const std::string& sourceName, bool keepBackup);

// Checks the source as above, then creates the work file beside it for
// lines ending in `ending`. An old work file is removed first, so neither a
// symbolic link nor another name of some file is written through.
void CreateWorkFile(LineWriter& work, const std::string& sourceName, LineEnd ending,
                    bool keepBackup);

// The backup step, on a work file that holds the whole new text and is still
// open. Switches IgnoreErrors on. Never raises: every failure is in the
// result, and in every failure the source keeps its name and its text.
ReplaceResult ReplaceOriginal(LineWriter& work, const std::string& sourceName, bool keepBackup);

}  // namespace bastidy
