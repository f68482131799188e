/*
 * Lists the source files below a directory, sorted by path. SourcesUnder resolves the root and
 * starts WalkBelow, which recurses into real directories, takes regular files by suffix and hands
 * links to TakeLink. One Walk passes through the whole recursion and gathers both the files found
 * and the links left out. The caller's skip test sees paths as joined from the given directory,
 * not resolved ones.
 */
#include "engine/tree/source_tree.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "platform/file_service.h"
#include "text/errors.h"

namespace bastidy {

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `suffix` must be in lower case, since only the name is folded. A name that is nothing but the
// suffix, such as ".bas", does not count.
bool EndsWithFolded(std::string_view name, std::string_view suffix) {
  if (name.size() <= suffix.size()) return false;
  std::string_view end = name.substr(name.size() - suffix.size());
  return std::equal(end.begin(), end.end(), suffix.begin(),
                    [](char a, char b) { return Lower(a) == b; });
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

struct Walk {
  const SkipPath& skip;
  std::string root;  // the walked directory, links resolved
  std::vector<std::string> found;
  std::vector<LeftOutLink> leftOut;
};

// Whether `path` lies below `directory`, both with their links resolved.
bool IsWithin(const std::string& path, const std::string& directory) {
  // The separator test keeps siblings apart: /work/src2/a.bas starts with /work/src, but the next
  // character is "2". A directory that itself ends in a separator, like the root, needs no further
  // one.
  if (directory.empty() || path.size() <= directory.size() || !path.starts_with(directory)) {
    return false;
  }
  auto separates = [](char c) { return kDirectorySeparators.find(c) != std::string_view::npos; };
  return separates(directory.back()) || separates(path[directory.size()]);
}

// A symbolic link with a source's name is listed when it leads to a file
// within the walked directory (the job then works there); one that leads
// out of it or nowhere is left out and said to be.
void TakeLink(Walk& walk, std::string path) {
  // Asked before the link is resolved, so a skipped link is not reported as left out either.
  if (walk.skip && walk.skip(path)) return;
  std::string target;
  if (!LinkTarget(path, target)) {
    walk.leftOut.push_back({std::move(path), LeftOutLink::Reason::kLeadsNowhere});
    return;
  }
  FileStatus status;
  // A link to something other than a regular file, a directory for instance, is dropped without a
  // report, wherever it leads.
  if (!StatusOfName(target, status, true) || status.kind != FileKind::kRegular) return;
  if (!IsWithin(target, walk.root)) {
    walk.leftOut.push_back({std::move(path), LeftOutLink::Reason::kLeadsOut});
    return;
  }
  // The link's own path is listed, not its target.
  walk.found.push_back(std::move(path));
}

void WalkBelow(Walk& walk, const std::string& directory) {
  std::vector<std::string> names;
  if (!ListDirectory(directory.empty() ? "." : directory, names)) {
    RaiseErrno(errno, "cannot read the directory " + directory);
  }
  std::vector<std::string> directories;
  for (const std::string& name : names) {
    std::string path = Join(directory, name);
    FileStatus status;
    if (!StatusOfName(path, status, false)) continue;  // gone meanwhile
    if (status.kind == FileKind::kDirectory) {
      // A directory whose name starts with a dot is passed over without asking `skip`. The
      // directory the walk starts from undergoes neither test.
      if (!name.starts_with('.') && !(walk.skip && walk.skip(path))) directories.push_back(path);
      continue;
    }
    if (!IsSourceName(name)) continue;
    // Links are never descended into, so a link back to a parent directory cannot make the walk
    // run in circles.
    if (status.kind == FileKind::kLink) {
      TakeLink(walk, std::move(path));
      continue;
    }
    if (status.kind != FileKind::kRegular) continue;
    if (walk.skip && walk.skip(path)) continue;
    walk.found.push_back(std::move(path));
  }
  for (const std::string& below : directories) WalkBelow(walk, below);
}

}  // namespace

bool IsSourceName(std::string_view fileName) {
  static constexpr std::array<std::string_view, 4> kSuffixes = {".bas", ".bi", ".bm", ".inc"};
  return std::any_of(kSuffixes.begin(), kSuffixes.end(),
                     [&](std::string_view suffix) { return EndsWithFolded(fileName, suffix); });
}

std::vector<std::string> SourcesUnder(const std::string& directory, const SkipPath& skip,
                                      std::vector<LeftOutLink>* leftOut) {
  Walk walk{skip, "", {}, {}};
  // With an empty root IsWithin is false for any target, so links to regular files are then
  // reported as leading out.
  if (!ResolvedPath(directory.empty() ? "." : directory, walk.root)) walk.root.clear();
  WalkBelow(walk, directory);
  std::sort(walk.found.begin(), walk.found.end());
  if (leftOut) {
    std::sort(walk.leftOut.begin(), walk.leftOut.end(),
              [](const LeftOutLink& a, const LeftOutLink& b) { return a.path < b.path; });
    *leftOut = std::move(walk.leftOut);
  }
  return walk.found;
}

}  // namespace bastidy
