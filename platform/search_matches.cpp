#include "platform/search_matches.h"

#include <cstddef>
#include <utility>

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

int Deliver() {
  if (search.next >= search.matches.size()) {
    search.record = SearchRecord{};
    return kDosNoMoreFiles;
  }
  search.record = search.matches[search.next++];
  return 0;
}

}  // namespace

int HandOutMatches(std::vector<SearchRecord> matches) {
  search = SearchState{};
  search.matches = std::move(matches);
  return Deliver();
}

int EndSearch(int error) {
  search = SearchState{};
  return error;
}

int FindNext() {
  return Deliver();
}

const SearchRecord& LastSearchRecord() {
  return search.record;
}

}  // namespace bastidy
