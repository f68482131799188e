#include "platform/program_start.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cerrno>
#include <cstdio>

#include "platform/windows/wide_text.h"

namespace bastidy {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

void PrepareStandardStreams() {
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// The console is set to UTF-8 above, and names come from the wide API as
// UTF-8.
bool StandardStreamsShowUtf8() {
  return true;
}

// The C library leaves errno at EINVAL or EPIPE for a pipe whose reader has
// gone; the system's own error says it.
bool IsBrokenPipe(int errnoValue) {
  const DWORD error = GetLastError();
  return errnoValue == EPIPE || error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
}

// The Windows heap keeps freed memory for the next blocks as it is.
void KeepFreedMemory() {}

}  // namespace bastidy
