// git's ignore rules where libgit2 is not available (the Windows build):
// nothing is left out of a tree walk.
#include "engine/tree/git_ignore.h"

namespace bastidy {

bool GitIgnoreRulesApply() {
  return false;
}

GitIgnore::GitIgnore() = default;
GitIgnore::~GitIgnore() = default;

bool GitIgnore::Ignores(const std::string& /*root*/, const std::string& /*path*/) {
  return false;
}

}  // namespace bastidy
