// A one-line message in a framed box centred on the screen, with an OK
// button; waits until it is dismissed and puts the screen back.
#pragma once

#include <string>

namespace bastidy {

// The longest message the box can lay out and still fit on the screen with
// its shadow; longer messages are cut to this length.
constexpr int kLongestMessage = 62;

// Modal: returns once Enter, Esc or a click on "< OK >" dismissed the box and
// the screen has been restored; the colours are then ScreenFg on ScreenBg.
void MessageBox(const std::string& message);

}  // namespace bastidy
