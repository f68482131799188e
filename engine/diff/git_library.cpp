#include "engine/diff/git_library.h"

#include <dlfcn.h>

#include <list>
#include <mutex>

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

// Points `function` at the library's symbol `name`; false when there is none.
template <typename Function>
bool Resolve(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  return function != nullptr;
}

bool ResolveAll(void* handle, GitFunctions& git) {
  return Resolve(handle, "git_libgit2_init", git.libgit2_init) &&
         Resolve(handle, "git_libgit2_opts", git.libgit2_opts) &&
         Resolve(handle, "git_error_last", git.error_last) &&
         Resolve(handle, "git_diff_options_init", git.diff_options_init) &&
         Resolve(handle, "git_diff_buffers", git.diff_buffers) &&
         Resolve(handle, "git_repository_open_ext", git.repository_open_ext) &&
         Resolve(handle, "git_repository_workdir", git.repository_workdir) &&
         Resolve(handle, "git_repository_free", git.repository_free) &&
         Resolve(handle, "git_ignore_path_is_ignored", git.ignore_path_is_ignored);
}

void Load(Library& library) {
  library.tried = true;
  GitFunctions git;
  void* handle = ::dlopen(library.file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle || !ResolveAll(handle, git)) {
    const char* reason = ::dlerror();
    library.failure = "git's library " + library.file + " cannot be loaded" +
                      (reason ? std::string(" (") + reason + ")" : std::string());
    if (handle) ::dlclose(handle);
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
