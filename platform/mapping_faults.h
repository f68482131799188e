// Surviving a mapped file that another program cuts short.
//
// Reading a page of a mapping that lies past the file's new end raises
// SIGBUS. While a mapping is watched, the handler puts zero-filled memory in
// place of the lost part and notes the fault, so the reader goes on and the
// caller reports the file as changed instead of crashing. A fault anywhere
// else goes on to the handler that was there before.
#pragma once

#include <cstddef>

namespace bastidy {

// Starts watching [begin, begin + size) and returns a slot for the calls
// below; -1 when every slot is taken (the mapping is then not protected).
int WatchMapping(const void* begin, size_t size);
void UnwatchMapping(int slot);
// Whether a part of the watched mapping was found cut off (it reads as zeros
// from that page on).
bool MappingFaulted(int slot);

// Reads one byte of every page of [begin, begin + size) so that a cut-off
// part of a watched mapping is replaced now. A write from such a part fails
// with EFAULT instead of faulting, and is tried once more after this.
void TouchEveryPage(const void* begin, size_t size);

}  // namespace bastidy
