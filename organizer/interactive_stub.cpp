// Until the full-screen program is in place, starting without arguments
// shows how to use the command-line mode.
#include <iostream>

#include "organizer/command_line.h"
#include "organizer/interactive.h"

namespace bastidy {

int RunInteractive() {
  std::cout << UsageText();
  return 0;
}

}  // namespace bastidy
