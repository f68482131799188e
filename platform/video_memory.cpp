/*
 * Defines the shared display and blanks it one character and attribute pair at a time, all 8192
 * bytes.
 */
#include "platform/video_memory.h"

namespace bastidy {

Display TheDisplay;

void ResetDisplay() {
  for (std::size_t i = 0; i < TheDisplay.memory.size(); i += 2) {
    TheDisplay.memory[i] = ' ';
    TheDisplay.memory[i + 1] = 0x07;
  }
  TheDisplay.cursorRow = 1;
  TheDisplay.cursorColumn = 1;
  TheDisplay.cursorVisible = true;
}

}  // namespace bastidy
