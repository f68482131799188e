#include "engine/tree/git_ignore.h"

#include <git2.h>

#include <filesystem>

#include "engine/diff/git_library.h"
#include "text/errors.h"

namespace bastidy {

bool GitIgnoreRulesApply() {
  return true;
}

namespace {

std::string Whole(const std::string& path) {
  std::error_code error;
  std::filesystem::path whole = std::filesystem::absolute(path, error);
  return (error ? std::filesystem::path(path) : whole).lexically_normal().string();
}

}  // namespace

// libgit2 is loaded only when a tree is first walked: it and its start-up
// (which reads the system's certificates) are of no use to a run on named
// files.
GitIgnore::GitIgnore() = default;

GitIgnore::~GitIgnore() {
  for (auto& [root, tree] : byRoot_) {
    if (tree.repository) git_->repository_free(tree.repository);
  }
}

const GitIgnore::WorkTree& GitIgnore::WorkTreeOf(const std::string& root) {
  auto known = byRoot_.find(root);
  if (known != byRoot_.end()) return known->second;
  if (!git_) git_ = GitLibrary();
  if (!git_) {
    RaiseError(kDeviceUnavailable, "cannot read git's ignore rules: " + GitLibraryFailure());
  }
  WorkTree tree;
  // Looks upwards from the root for the repository, as git does; a bare
  // repository has no work tree and so ignores nothing.
  if (git_->repository_open_ext(&tree.repository, Whole(root).c_str(), 0, nullptr) == 0) {
    const char* directory = git_->repository_workdir(tree.repository);
    if (directory) {
      tree.directory = Whole(directory);
      if (!tree.directory.ends_with('/')) tree.directory += '/';
    } else {
      git_->repository_free(tree.repository);
      tree.repository = nullptr;
    }
  } else {
    tree.repository = nullptr;
  }
  return byRoot_.emplace(root, tree).first->second;
}

bool GitIgnore::Ignores(const std::string& root, const std::string& path) {
  const WorkTree& tree = WorkTreeOf(root);
  if (!tree.repository) return false;
  std::string whole = Whole(path);
  if (!whole.starts_with(tree.directory)) return false;
  std::string inTree = whole.substr(tree.directory.size());
  if (inTree.empty()) return false;
  int ignored = 0;
  if (git_->ignore_path_is_ignored(&ignored, tree.repository, inTree.c_str()) != 0) return false;
  return ignored != 0;
}

}  // namespace bastidy
