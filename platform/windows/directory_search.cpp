#include "platform/directory_search.h"

#include <windows.h>

#include <cstddef>
#include <vector>

#include "platform/windows/wide_text.h"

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

// The low six bits of the file attributes are the DOS attribute byte.
constexpr DWORD kDosAttributeBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                    FILE_ATTRIBUTE_ARCHIVE;

// As in DOS, directories, hidden and system entries are found only when the
// search asks for them.
bool Wanted(int attribute, int searchAttributes) {
  constexpr int kOnlyOnRequest = kAttributeDirectory | kAttributeHidden | FILE_ATTRIBUTE_SYSTEM;
  return (attribute & kOnlyOnRequest & ~searchAttributes) == 0;
}

int Deliver() {
  if (search.next >= search.matches.size()) {
    search.record = SearchRecord{};
    return kDosNoMoreFiles;
  }
  search.record = search.matches[search.next++];
  return 0;
}

}  // namespace

int FindFirst(const std::string& mask, int searchAttributes) {
  search = SearchState{};
  WIN32_FIND_DATAW found{};
  // Every name, matched here by the DOS rules rather than by the system's
  // own wildcards, which also match the short 8.3 aliases.
  HANDLE handle = FindFirstFileExW(L"*", FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (handle == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_NOT_FOUND ? kDosNoMoreFiles : kDosPathNotFound;
  }
  std::vector<SearchRecord> rest;
  bool parentSeen = false;
  int parentAttribute = 0;
  do {
    std::string name = Utf8FromWide(found.cFileName);
    int attribute = static_cast<int>(found.dwFileAttributes & kDosAttributeBits);
    if (name == ".") continue;
    if (name == "..") {
      parentSeen = true;
      parentAttribute = attribute;
      continue;
    }
    if (MatchesMask(name, mask) && Wanted(attribute, searchAttributes)) {
      rest.push_back({name, attribute});
    }
  } while (FindNextFileW(handle, &found));
  FindClose(handle);
  // A root directory has no "..", here as in DOS.
  if (parentSeen && MatchesMask("..", mask) && Wanted(parentAttribute, searchAttributes)) {
    search.matches.push_back({"..", parentAttribute});
  }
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
