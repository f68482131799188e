// The few file-system calls whose failure the organizer must survive.
//
// Reading a source, writing and syncing the work file, and every step that
// puts the new text in place go through this table, so that tests can make
// one of them fail (a full disk, a rename refused), change the source at
// that moment, or end the process there, without a real fault.
#pragma once

#include "platform/file_service.h"

namespace bastidy {

struct SystemCallTable {
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*writev)(int fd, const WritePiece* pieces, int count);
  int (*fsync)(int fd);
  int (*fchown)(int fd, FileOwner owner, FileGroup group);
  int (*link)(const char* existing, const char* newName);
  int (*rename)(const char* from, const char* to);
};

// The table in use; starts as the real calls of the platform.
extern SystemCallTable SystemCalls;

// Puts the real calls back (tests call it after replacing one).
void ResetSystemCalls();

}  // namespace bastidy
