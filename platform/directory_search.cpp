#include "platform/directory_search.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace bastidy {

namespace {

// What a search keeps between calls: all its matches, read when it starts,
// and how many of them have been handed out.
struct SearchState {
  std::vector<SearchRecord> matches;
  std::size_t next = 0;
  SearchRecord record;
};

SearchState search;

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

int Deliver() {
  if (search.next >= search.matches.size()) {
    search.record = SearchRecord{};
    return kDosNoMoreFiles;
  }
  search.record = search.matches[search.next++];
  return 0;
}

// Offers ".." as the next match, unless this is the root.
void OfferParent(const std::string& mask, int searchAttributes) {
  if (AtRoot() || !MatchesMask("..", mask)) return;
  int attribute = AttributeOf("..");
  if (Wanted(attribute, searchAttributes)) search.matches.push_back({"..", attribute});
}

}  // namespace

int FindFirst(const std::string& mask, int searchAttributes) {
  search = SearchState{};
  DIR* directory = opendir(".");
  if (directory == nullptr) {
    // A directory that can be entered but not read still has its parent,
    // like any subdirectory: offering it keeps the way back up open.
    OfferParent(mask, searchAttributes);
    return search.matches.empty() ? kDosPathNotFound : Deliver();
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
  if (parentSeen) OfferParent(mask, searchAttributes);
  search.matches.insert(search.matches.end(), rest.begin(), rest.end());
  return Deliver();
}

int FindNext() {
  return Deliver();
}

const SearchRecord& LastSearchRecord() {
  return search.record;
}

}  // namespace bastidy
