#include "platform/directory_search.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/search_matches.h"

namespace bastidy {

namespace {

// The attribute byte for a directory entry, or -1 when the entry is neither
// a directory nor a regular file (after following a symbolic link), so that
// a search never offers it.
int AttributeOf(const std::string& name) {
  struct stat info;
  if (stat(name.c_str(), &info) != 0) return -1;
  int attribute;
  if (S_ISDIR(info.st_mode)) {
    attribute = kAttributeDirectory;
  } else if (S_ISREG(info.st_mode)) {
    attribute = kAttributeArchive;
  } else {
    return -1;
  }
  if (access(name.c_str(), W_OK) != 0) attribute |= kAttributeReadOnly;
  if (name.front() == '.' && name != "..") attribute |= kAttributeHidden;
  return attribute;
}

bool Wanted(int attribute, int searchAttributes) {
  if (attribute < 0) return false;
  if ((attribute & kAttributeDirectory) && !(searchAttributes & kAttributeDirectory)) return false;
  if ((attribute & kAttributeHidden) && !(searchAttributes & kAttributeHidden)) return false;
  return true;
}

// The root directory is its own parent, and DOS shows no ".." there.
bool AtRoot() {
  struct stat self, parent;
  if (stat(".", &self) != 0 || stat("..", &parent) != 0) return false;
  return self.st_dev == parent.st_dev && self.st_ino == parent.st_ino;
}

// Offers ".." as the next match, unless this is the root.
void OfferParent(const std::string& mask, int searchAttributes,
                 std::vector<SearchRecord>& matches) {
  if (AtRoot() || !MatchesMask("..", mask)) return;
  int attribute = AttributeOf("..");
  if (Wanted(attribute, searchAttributes)) matches.push_back({"..", attribute});
}

}  // namespace

int FindFirst(const std::string& mask, int searchAttributes) {
  std::vector<SearchRecord> matches;
  DIR* directory = opendir(".");
  if (directory == nullptr) {
    // A directory that can be entered but not read still has its parent,
    // like any subdirectory: offering it keeps the way back up open.
    OfferParent(mask, searchAttributes, matches);
    return matches.empty() ? EndSearch(kDosPathNotFound) : HandOutMatches(std::move(matches));
  }
  std::vector<SearchRecord> rest;
  bool parentSeen = false;
  while (const dirent* entry = readdir(directory)) {
    std::string name = entry->d_name;
    if (name == ".") continue;
    if (name == "..") {
      parentSeen = true;
      continue;
    }
    if (!MatchesMask(name, mask)) continue;
    int attribute = AttributeOf(name);
    if (Wanted(attribute, searchAttributes)) rest.push_back({name, attribute});
  }
  closedir(directory);
  // readdir gives the file system's own order (a hash order on most): sorted
  // as Windows lists them, a directory reads the same everywhere.
  std::sort(rest.begin(), rest.end(), [](const SearchRecord& a, const SearchRecord& b) {
    return ListedBefore(a.name, b.name);
  });
  if (parentSeen) OfferParent(mask, searchAttributes, matches);
  matches.insert(matches.end(), rest.begin(), rest.end());
  return HandOutMatches(std::move(matches));
}

}  // namespace bastidy
