#include "platform/program_start.h"

#include <cerrno>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/terminal/terminal_profile.h"

namespace bastidy {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void PrepareStandardStreams() {}

bool StandardStreamsShowUtf8() {
  return ProfileFor(CurrentEnvironment()).utf8;
}

bool IsBrokenPipe(int errnoValue) {
  return errnoValue == EPIPE;
}

void KeepFreedMemory() {
#if defined(__GLIBC__)
  // Blocks up to 32 MB (the most the library allows) come from its heap
  // instead of a mapping of their own each, and a heap with up to 64 MB
  // free at its top keeps them.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace bastidy
