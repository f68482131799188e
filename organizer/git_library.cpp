#include "organizer/git_library.h"

#include <git2.h>

namespace bastidy {

void StartGitLibrary() {
  static const bool started = [] {
    git_libgit2_init();
    // Only the ignore rules of a work tree are read, nothing of it runs, so
    // a tree owned by another user (a CI checkout, a shared folder) is read
    // like any other, as `git check-ignore` would with safe.directory set.
    git_libgit2_opts(GIT_OPT_SET_OWNER_VALIDATION, 0);
    return true;
  }();
  (void)started;
}

}  // namespace bastidy
