/*
 * Sorts patterns into those for single names and those for paths from the base, then tests a path
 * part by part from the base downwards, so that a match on a directory covers what lies below it.
 * Both sides are made absolute and normal first, since the comparison is of text alone and does
 * not follow links.
 */
#include "engine/tree/exclude_rules.h"

#include "platform/file_service.h"

namespace bastidy {

namespace {

bool AnyMatches(const std::vector<std::string>& patterns, const std::string& text) {
  for (const std::string& pattern : patterns) {
    if (MatchesPathPattern(pattern, text)) return true;
  }
  return false;
}

std::filesystem::path Whole(const std::string& path) {
  std::error_code error;
  std::filesystem::path whole = std::filesystem::absolute(path.empty() ? "." : path, error);
  return (error ? std::filesystem::path(path) : whole).lexically_normal();
}

}  // namespace

ExcludeRules::ExcludeRules(const std::string& baseDirectory, std::vector<std::string> patterns)
    : base_(Whole(baseDirectory)) {
  for (std::string& pattern : patterns) {
    // "./lib/", "/lib" and "lib/" all mean the path "lib" from the base.
    while (pattern.size() > 1 && pattern.ends_with('/')) pattern.pop_back();
    // Decided before the leading "./" and "/" go, so "/lib" is still a path pattern once it has
    // become "lib".
    bool anchored = pattern.find('/') != std::string::npos;
    while (pattern.starts_with("./")) pattern.erase(0, 2);
    while (pattern.starts_with('/')) pattern.erase(0, 1);
    if (pattern.empty()) continue;
    (anchored ? pathPatterns_ : namePatterns_).push_back(std::move(pattern));
  }
}

bool ExcludeRules::Excludes(const std::string& path) const {
  if (Empty()) return false;
  const std::filesystem::path whole = Whole(path);
  const std::filesystem::path relative = whole.lexically_relative(base_);
  if (relative.empty() || *relative.begin() == "..") {
    return AnyMatches(namePatterns_, whole.filename().string());
  }
  std::filesystem::path prefix;
  // For src/old/a.bas the names tried are src, old and a.bas, and the paths src, src/old and
  // src/old/a.bas. The base itself is ".", which is passed over and so not excluded.
  for (const std::filesystem::path& part : relative) {
    if (part == ".") continue;
    prefix /= part;
    if (AnyMatches(namePatterns_, part.string()) || AnyMatches(pathPatterns_, prefix.string())) {
      return true;
    }
  }
  return false;
}

}  // namespace bastidy
