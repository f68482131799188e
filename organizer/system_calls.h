// The few file-system calls whose failure the organizer must survive.
//
// Writing, syncing and renaming go through this table so that tests can make
// one of them fail (a full disk, a rename refused) without a real fault.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

namespace bastidy {

struct SystemCallTable {
  ssize_t (*writev)(int fd, const struct iovec* pieces, int count);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};

// The table in use; starts as the real POSIX calls.
extern SystemCallTable SystemCalls;

// Puts the real calls back (tests call it after replacing one).
void ResetSystemCalls();

}  // namespace bastidy
