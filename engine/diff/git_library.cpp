#include "engine/diff/git_library.h"

#include <list>
#include <mutex>

#include "platform/shared_library.h"

namespace bastidy {

namespace {

struct Library {
  std::mutex lock;
  std::string file = BASTIDY_LIBGIT2_FILE;
  bool tried = false;
  const GitFunctions* current = nullptr;
  // Every table handed out stays valid for the whole run: a tree walk keeps
  // the one it opened its repositories with, to free them with.
  std::list<GitFunctions> loads;
  std::string failure;
};

Library& TheLibrary() {
  static Library library;
  return library;
}

// Points `function` at the library's symbol `name`; false, with the reason
// in `missing`, when there is none.
template <typename Function>
bool Resolve(void* handle, const char* name, Function& function, std::string& missing) {
  function = reinterpret_cast<Function>(SharedLibrarySymbol(handle, name));
  if (function == nullptr) missing = std::string("undefined symbol: ") + name;
  return function != nullptr;
}

bool ResolveAll(void* handle, GitFunctions& git, std::string& missing) {
  return Resolve(handle, "git_libgit2_init", git.libgit2_init, missing) &&
         Resolve(handle, "git_libgit2_opts", git.libgit2_opts, missing) &&
         Resolve(handle, "git_error_last", git.error_last, missing) &&
         Resolve(handle, "git_diff_options_init", git.diff_options_init, missing) &&
         Resolve(handle, "git_diff_buffers", git.diff_buffers, missing) &&
         Resolve(handle, "git_repository_open_ext", git.repository_open_ext, missing) &&
         Resolve(handle, "git_repository_workdir", git.repository_workdir, missing) &&
         Resolve(handle, "git_repository_free", git.repository_free, missing) &&
         Resolve(handle, "git_ignore_path_is_ignored", git.ignore_path_is_ignored, missing);
}

void Load(Library& library) {
  library.tried = true;
  GitFunctions git;
  std::string reason;
  void* handle = LoadSharedLibrary(library.file, reason);
  if (!handle || !ResolveAll(handle, git, reason)) {
    library.failure = "git's library " + library.file + " cannot be loaded" +
                      (reason.empty() ? std::string() : " (" + reason + ")");
    if (handle) UnloadSharedLibrary(handle);
    return;
  }
  git.libgit2_init();
  // Only the ignore rules of a work tree are read, nothing of it runs, so
  // a tree owned by another user (a CI checkout, a shared folder) is read
  // like any other, as `git check-ignore` would with safe.directory set.
  git.libgit2_opts(GIT_OPT_SET_OWNER_VALIDATION, 0);
  library.current = &library.loads.emplace_back(git);
}

}  // namespace

const GitFunctions* GitLibrary() {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> hold(library.lock);
  if (!library.tried) Load(library);
  return library.current;
}

std::string GitLibraryFailure() {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> hold(library.lock);
  return library.failure;
}

std::string DefaultGitLibraryFile() {
  return BASTIDY_LIBGIT2_FILE;
}

void SetGitLibraryFile(const std::string& file) {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> hold(library.lock);
  library.file = file;
  library.tried = false;
  library.current = nullptr;
  library.failure.clear();
}

}  // namespace bastidy
