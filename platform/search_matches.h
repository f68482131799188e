// The half of the directory search that is the same on every platform: the
// matches that a platform's FindFirst has collected are kept as the current
// search and handed out one at a time, by FindFirst and then by FindNext,
// each into the search record (see directory_search.h).
#pragma once

#include <vector>

#include "platform/directory_search.h"

namespace bastidy {

// Makes matches, in the order given, the current search and hands out the
// first: returns 0 with it in the record, or kDosNoMoreFiles with an empty
// record when there are none.
int HandOutMatches(std::vector<SearchRecord> matches);

// Ends the current search without a match: the record is empty, FindNext
// finds no more files. Returns error, for FindFirst to return.
int EndSearch(int error);

}  // namespace bastidy
