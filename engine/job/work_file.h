// The work file of one run: created beside the source under a name no other
// run uses, and locked for as long as the run holds it open, so that another
// run can tell a live work file from one left by a run that was killed.
#pragma once

#include <string>

#include "text/text_file.h"

namespace bastidy {

// Creates a new work file beside `sourceName` (never opening, emptying or
// removing one that exists), private to its owner until it is complete, and
// hands it to `work`. The lock lasts until `work` is closed.
void CreateLockedWorkFile(LineWriter& work, const std::string& sourceName);

// The leftovers of killed runs beside `sourceName` are removed, once per
// directory in a process. A job does this before it reads the source: the
// removal of a second name of the source changes the source's status.
void RemoveLeftoversBeside(const std::string& sourceName);

// Removes every work file in `directory` whose run has ended (its lock is
// free), and with it that run's second name of an original text when that
// still is just another name of a file. An original text whose only name it
// is stays. Never raises.
void RemoveLeftoverWorkFiles(const std::string& directory);

// Forgets which directories have been cleaned up (tests).
void ResetLeftoverCleanup();

}  // namespace bastidy
