// The files git ignores (.gitignore, .git/info/exclude, core.excludesFile),
// read through libgit2, so that a tree walk inside a work tree leaves out
// what git leaves out.
#pragma once

#include <map>
#include <memory>
#include <string>

struct git_repository;

namespace bastidy {

struct GitFunctions;

// Whether this build reads git's ignore rules at all (the Windows build,
// without libgit2, does not).
bool GitIgnoreRulesApply();

class GitIgnore {
 public:
  GitIgnore();
  ~GitIgnore();
  GitIgnore(const GitIgnore&) = delete;
  GitIgnore& operator=(const GitIgnore&) = delete;

  // Whether git ignores the file or directory `path` in the work tree that
  // holds `root` (a directory); false when `root` lies in none. The paths
  // are as given on the command line; `path` lies below `root`. Raises 68
  // when git's library, which reads the rules, cannot be loaded.
  bool Ignores(const std::string& root, const std::string& path);

 private:
  struct WorkTree {
    git_repository* repository = nullptr;
    std::string directory;  // whole, ending in "/"
  };
  const WorkTree& WorkTreeOf(const std::string& root);

  const GitFunctions* git_ = nullptr;  // from the first tree looked up
  std::map<std::string, WorkTree> byRoot_;
};

}  // namespace bastidy
