// The console backend of the system the program was built for: the Win32
// console on Windows, the controlling terminal everywhere else. Both offer
// Close(), which gives the screen back before a report is printed.
#pragma once

#include <memory>
#include <string>

#ifdef _WIN32
#include "platform/windows/windows_console.h"
#else
#include "platform/terminal/terminal_console.h"
#endif

namespace bastidy {

#ifdef _WIN32
using SystemConsole = WindowsConsole;
inline std::unique_ptr<SystemConsole> OpenSystemConsole(std::string* whyNot) {
  return OpenWindowsConsole(whyNot);
}
#else
using SystemConsole = TerminalConsole;
inline std::unique_ptr<SystemConsole> OpenSystemConsole(std::string* whyNot) {
  return OpenTerminalConsole(whyNot);
}
#endif

}  // namespace bastidy
