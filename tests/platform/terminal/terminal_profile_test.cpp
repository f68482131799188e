/*
 * Checks how ProfileFor derives a TerminalProfile from environment variables: colours and mouse
 * from TERM and NO_COLOR, UTF-8 from the locale variables. Each table row fills a fresh
 * TerminalEnvironment, where a null pointer stands for a variable that is not set, and a failure
 * message names its row.
 */
#include "platform/terminal/terminal_profile.h"

#include <gtest/gtest.h>

namespace bastidy {
namespace {

TEST(TerminalProfileTest, JudgedFromTermAndNoColor) {
  struct Row {
    const char* term;
    const char* noColor;
    ColourDepth colours;
    bool mouse;
  };
  // NO_COLOR takes away the colours only: xterm-256color with "1" turns monochrome but keeps its
  // mouse. A missing or empty TERM counts as the plainest terminal.
  const Row rows[] = {
      {"xterm-256color", nullptr, ColourDepth::kSixteen, true},
      {"tmux-256color", nullptr, ColourDepth::kSixteen, true},
      {"screen", nullptr, ColourDepth::kSixteen, true},
      {"rxvt-unicode", nullptr, ColourDepth::kSixteen, true},
      {"xterm-color", nullptr, ColourDepth::kEight, true},
      {"linux", nullptr, ColourDepth::kEight, false},
      {"dumb", nullptr, ColourDepth::kMonochrome, false},
      {"vt100", nullptr, ColourDepth::kMonochrome, false},
      {"vt220", nullptr, ColourDepth::kMonochrome, false},
      {nullptr, nullptr, ColourDepth::kMonochrome, false},
      {"", nullptr, ColourDepth::kMonochrome, false},
      {"xterm-256color", "1", ColourDepth::kMonochrome, true},
      {"xterm-256color", "", ColourDepth::kSixteen, true},  // empty NO_COLOR is unset
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.term ? row.term : "(unset)") + (row.noColor ? " NO_COLOR" : ""));
    TerminalEnvironment environment;
    environment.term = row.term;
    environment.noColor = row.noColor;
    TerminalProfile profile = ProfileFor(environment);
    EXPECT_EQ(profile.colours, row.colours);
    EXPECT_EQ(profile.mouse, row.mouse);
  }
}

TEST(TerminalProfileTest, Utf8FromTheFirstLocaleVariableSet) {
  struct Row {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  };
  // The order is lcAll, lcCtype, lang, and the first one with text decides, even against UTF-8:
  // "C" in lcAll beats "en_US.UTF-8" in lang. An empty one is passed over, so "" in lcAll leaves
  // the choice to "en_GB.UTF-8".
  const Row rows[] = {
      {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "de_DE.utf8", true},
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, nullptr, false},
      {"C", nullptr, "en_US.UTF-8", false},
      {"", "en_GB.UTF-8", "C", true},
      {nullptr, "POSIX", "en_US.UTF-8", false},
      {nullptr, nullptr, "fr_FR.ISO-8859-1", false},
  };
  for (const Row& row : rows) {
    TerminalEnvironment environment;
    environment.term = "xterm";
    environment.lcAll = row.lcAll;
    environment.lcCtype = row.lcCtype;
    environment.lang = row.lang;
    EXPECT_EQ(ProfileFor(environment).utf8, row.utf8)
        << (row.lcAll ? row.lcAll : "-") << " " << (row.lcCtype ? row.lcCtype : "-") << " "
        << (row.lang ? row.lang : "-");
  }
}

}  // namespace
}  // namespace bastidy
