// libgit2, loaded on first use for the diff and the ignore rules. A run that
// needs neither never maps it, nor the dozen libraries it brings along
// (TLS, SSH, Kerberos, regular expressions), which would otherwise make up
// most of the start-up of a small job.
#pragma once

#include <git2.h>

#include <string>

namespace bastidy {

// The library's functions the program calls, typed from its header.
struct GitFunctions {
  decltype(&git_libgit2_init) libgit2_init = nullptr;
  decltype(&git_libgit2_opts) libgit2_opts = nullptr;
  decltype(&git_error_last) error_last = nullptr;
  decltype(&git_diff_options_init) diff_options_init = nullptr;
  decltype(&git_diff_buffers) diff_buffers = nullptr;
  decltype(&git_repository_open_ext) repository_open_ext = nullptr;
  decltype(&git_repository_workdir) repository_workdir = nullptr;
  decltype(&git_repository_free) repository_free = nullptr;
  decltype(&git_ignore_path_is_ignored) ignore_path_is_ignored = nullptr;
};

// Loads and starts the library on the first call and returns its functions;
// null when it cannot be loaded, and then GitLibraryFailure() says why.
// Later calls give the same answer. Thread-safe.
const GitFunctions* GitLibrary();

// Why the library could not be loaded: the file and the loader's reason.
std::string GitLibraryFailure();

// The file GitLibrary() loads: the library's SONAME, found when the program
// was configured.
std::string DefaultGitLibraryFile();

// Makes the next GitLibrary() load `file` instead (tests name one that does
// not exist to see a run without the library); the library loaded before
// stays mapped, as libgit2 cannot be unloaded safely.
void SetGitLibraryFile(const std::string& file);

}  // namespace bastidy
