// A one-line question in a framed box centred on the screen, answered with
// "< Yes >", "< No >" or "< Cancel >".
#pragma once

#include <string>

namespace bastidy {

// The prompt lengths the box lays out cleanly: shorter prompts are filled
// out with blanks to the shortest, longer ones cut to the longest.
constexpr int kShortestPrompt = 24;
constexpr int kLongestPrompt = 75;

// Modal: answer becomes 1 for Yes, 0 for No, -1 for Cancel (or Esc). Tab
// moves the focus Yes, No, Cancel and round again; Enter takes the focused
// button. Returns with the screen restored and the colours ScreenFg on
// ScreenBg.
void AskYesNoCancel(const std::string& prompt, int& answer);

}  // namespace bastidy
