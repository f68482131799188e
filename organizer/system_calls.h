// The few file-system calls whose failure the organizer must survive.
//
// Writing, syncing and renaming go through this table so that tests can make
// one of them fail (a full disk, a rename refused) without a real fault.
#pragma once

#include "platform/file_service.h"

namespace bastidy {

struct SystemCallTable {
  ssize_t (*writev)(int fd, const WritePiece* pieces, int count);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};

// The table in use; starts as the real calls of the platform.
extern SystemCallTable SystemCalls;

// Puts the real calls back (tests call it after replacing one).
void ResetSystemCalls();

}  // namespace bastidy
