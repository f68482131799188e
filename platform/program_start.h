// What the program takes from the system when it starts: its arguments as
// UTF-8 strings, and standard streams that show UTF-8 names as they are.
#pragma once

#include <string>
#include <vector>

namespace bastidy {

// The arguments after the program's name. On Windows they are read in
// UTF-16 from the command line, so that a name in any script survives the
// console's code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// On Windows, the console shows the program's UTF-8 output as UTF-8, and
// standard output and error pass their bytes as they are (no LF becomes
// CR LF), as on POSIX; elsewhere nothing needs doing.
void PrepareStandardStreams();

// Whether a write that failed with `errnoValue` (the error just set) failed
// because the reader of the pipe has gone, as when `head` has read enough.
bool IsBrokenPipe(int errnoValue);

// A job's large lists live a few milliseconds; the C library is told to keep
// the memory they held for the next ones, rather than hand it back to the
// system and take it anew, page by page.
void KeepFreedMemory();

}  // namespace bastidy
