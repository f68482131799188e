/*
 * Holds the meaning of each error number listed, the advice that goes with it and whether that
 * advice belongs in the message itself. The rows are constant data: one function hands out the
 * whole table, the other looks up a single number and returns its advice ready to be appended.
 * Both read the same rows, so a change to a row reaches both. Nothing here changes at run time,
 * and the calls need no order.
 */
#include "app/cli/error_table.h"

#include <algorithm>

#include "text/errors.h"

namespace bastidy {

namespace {

// The last value of a row decides what AdviceFor returns. kDiskFull has true and yields " Free
// some disk space and run again."; kChangedMeanwhile has false and yields "", though its advice
// still stands in the table.
constexpr ErrorMeaning kErrors[] = {
    {kArgumentOutOfRange, "a screen position or colour out of range (full-screen program)",
     "Report it: it is a fault of bastidy.", false},
    {kOutOfMemory, "out of memory",
     "Close other programs or organize fewer files at once (-j 1), and run again.", true},
    {kTypeMismatch,
     "organizing would change what the program means: a default-type statement or a setting "
     "(OPTION BASE, $CHECKING, $LET, $SEGMENT) would reach other procedures, DATA would be "
     "read in another order, or bytes of a byte-order mark would come first",
     "The message names the statement, its line and the procedure it would reach; nothing was "
     "written. Leave the file as it is, or change it by hand so that its meaning does not "
     "depend on where the procedures stand.",
     false},
    {kStringTooLong, "a line longer than 32750 bytes", "Split the long line and run again.", true},
    {kFileNotFound, "file not found, or a name without \".\" that stands for several .bas files",
     "Check the file name.", true},
    {kDeviceIoError, "device input/output failure", "Check the disk and run again.", true},
    {kChangedMeanwhile, "the file was changed by another program while it was being organized",
     "Run again once the other program is done with the file.", false},
    {kDiskFull, "disk full, or a write that failed (standard output too)",
     "Free some disk space and run again.", true},
    {kReadPastEnd,
     "a procedure without its end line, or a conditional block or DECLARE LIBRARY block never "
     "closed",
     "Add the missing end line and run again.", true},
    {kTooManyFiles, "too many open files",
     "Organize fewer files at once (-j) or raise the limit of open files.", true},
    {kDeviceUnavailable,
     "a drive or device that is not available, or a libgit2 that cannot be loaded (directory "
     "arguments, --diff)",
     "Install libgit2, or name the files themselves.", false},
    {kPermissionDenied,
     "permission denied: a write-protected disk or read-only file system, or a file locked or "
     "open in another program",
     "Make the disk writable or close the other program, and run again.", true},
    {kRenameAcrossDisks, "a rename that would cross disks",
     "Keep the file and its directory on one disk.", true},
    {kPathFileAccessError,
     "access denied or refused: no permission, a file that would be its own backup or is named "
     "like a work file, a pipe or device, a backup name another file of the command has taken",
     "Check the permissions; rename the file as the message says, or use --backup=append or "
     "--no-backup where files share a backup name.",
     false},
    {kPathNotFound, "path not found", "Check the file name.", true},
};

}  // namespace

// The span points at kErrors itself, which lives as long as the program, so a caller may keep it.
std::span<const ErrorMeaning> ErrorTable() {
  return kErrors;
}

// The search runs from the top and stops at the first match, so a second row with the same number
// would never be reached here.
std::string AdviceFor(int number) {
  const auto* entry = std::find_if(std::begin(kErrors), std::end(kErrors),
                                   [&](const ErrorMeaning& e) { return e.number == number; });
  // The test for the end comes first because `entry` must not be dereferenced when the number has
  // no row.
  if (entry == std::end(kErrors) || !entry->adviceInMessage) return "";
  // The leading space separates the advice from the sentence before it; the empty result above
  // adds nothing, so callers can append either without a check.
  return std::string(" ") + entry->whatToDo;
}

}  // namespace bastidy
