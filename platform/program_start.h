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
// standard input, output and error pass their bytes as they are (no LF
// becomes CR LF, no CR LF becomes LF), as on POSIX; elsewhere nothing needs
// doing.
void PrepareStandardStreams();

// Whether the standard streams show text as UTF-8, so that names are judged
// by UTF-8 characters rather than by bytes of an eight-bit character set.
// On Windows they always do (PrepareStandardStreams); elsewhere when the
// locale names UTF-8: the first of LC_ALL, LC_CTYPE and LANG that is set and
// not empty, as the full-screen program judges its terminal.
bool StandardStreamsShowUtf8();

// Whether a write that failed with `errnoValue` (the error just set) failed
// because the reader of the pipe has gone, as when `head` has read enough.
bool IsBrokenPipe(int errnoValue);

// A job's large lists live a few milliseconds; the C library is told to keep
// the memory they held for the next ones, rather than hand it back to the
// system and take it anew, page by page.
void KeepFreedMemory();

}  // namespace bastidy
