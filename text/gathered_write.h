// Writing many scattered pieces through a ring of buffers.
//
// Handed thousands of pieces of about a kilobyte from all over a large
// source (the procedures in their sorted order), the kernel's copy waits
// for memory at the start of each piece, one piece after another. Here
// worker threads copy the pieces, in order, into a small ring of buffers,
// several buffers at once so that their waits overlap, and the calling
// thread writes each buffer as soon as it is full, from memory at hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/file_service.h"

namespace bastidy {

struct GatheredWrite {
  uint64_t written = 0;  // bytes the descriptor took, in order from the first
  int error = 0;         // errno of the write that failed; 0 when none did
  bool stalled = false;  // a write stored nothing (a full disk)
};

// Writes the `count` pieces to `fd` in order, with up to `workers` threads
// besides the calling one copying them. Each write goes through
// SystemCalls.writev, an interrupted one is tried again, and the first
// that fails or stores nothing ends the job. `wrote` is called on the
// calling thread after each write with the bytes written so far. The pieces
// must stay readable until the call returns.
GatheredWrite WriteGathered(int fd, const WritePiece* pieces, size_t count, int workers,
                            const std::function<void(uint64_t)>& wrote = {});

}  // namespace bastidy
