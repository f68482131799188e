#include "platform/directory_search.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "platform/search_matches.h"
#include "platform/windows/wide_text.h"

namespace bastidy {

namespace {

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

}  // namespace

int FindFirst(const std::string& mask, int searchAttributes) {
  WIN32_FIND_DATAW found{};
  // Every name, matched here by the DOS rules rather than by the system's
  // own wildcards, which also match the short 8.3 aliases.
  HANDLE handle = FindFirstFileExW(L"*", FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
  if (handle == INVALID_HANDLE_VALUE) {
    return EndSearch(GetLastError() == ERROR_FILE_NOT_FOUND ? kDosNoMoreFiles : kDosPathNotFound);
  }
  std::vector<SearchRecord> matches;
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
    matches.push_back({"..", parentAttribute});
  }
  matches.insert(matches.end(), rest.begin(), rest.end());
  return HandOutMatches(std::move(matches));
}

}  // namespace bastidy
