// libgit2, started once for the diff and the ignore rules.
#pragma once

namespace bastidy {

// Starts the library on first use; later calls do nothing. Thread-safe.
void StartGitLibrary();

}  // namespace bastidy
