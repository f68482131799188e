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

void Walk(const std::string& directory, const SkipPath& skip, std::vector<std::string>& found) {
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
      if (!name.starts_with('.') && !(skip && skip(path))) directories.push_back(path);
      continue;
    }
    if (!IsSourceName(name)) continue;
    // A link is listed when it leads to a file; the job then works there.
    if (status.kind == FileKind::kLink &&
        (!StatusOfName(path, status, true) || status.kind != FileKind::kRegular)) {
      continue;
    }
    if (status.kind != FileKind::kRegular) continue;
    if (skip && skip(path)) continue;
    found.push_back(std::move(path));
  }
  for (const std::string& below : directories) Walk(below, skip, found);
}

}  // namespace

bool IsSourceName(std::string_view fileName) {
  static constexpr std::array<std::string_view, 4> kSuffixes = {".bas", ".bi", ".bm", ".inc"};
  return std::any_of(kSuffixes.begin(), kSuffixes.end(),
                     [&](std::string_view suffix) { return EndsWithFolded(fileName, suffix); });
}

std::vector<std::string> SourcesUnder(const std::string& directory, const SkipPath& skip) {
  std::vector<std::string> found;
  Walk(directory, skip, found);
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace bastidy
