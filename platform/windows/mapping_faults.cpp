// On Windows a source is read into memory of its own rather than mapped
// (see platform/windows/file_service.cpp), so another program cutting the
// file short cannot take pages away from the reader: nothing to watch.
#include "platform/mapping_faults.h"

namespace bastidy {

int WatchMapping(const void* /*begin*/, size_t /*size*/) {
  return -1;
}

void UnwatchMapping(int /*slot*/) {}

bool MappingFaulted(int /*slot*/) {
  return false;
}

void TouchEveryPage(const void* /*begin*/, size_t /*size*/) {}

}  // namespace bastidy
