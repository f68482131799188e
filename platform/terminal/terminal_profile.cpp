#include "platform/terminal/terminal_profile.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace bastidy {
namespace {

bool IsSet(const char* value) {
  return value != nullptr && *value != '\0';
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The DEC video terminals and "dumb" have attributes but no colour.
bool IsColourless(std::string_view term) {
  return term.empty() || term == "dumb" || StartsWith(term, "vt") || term == "ansi-mono";
}

// Terminals known to stop at the eight ANSI colours; the Linux console shows
// bold as bright, which is what the bright foregrounds need there.
bool IsEightColour(std::string_view term) {
  return term == "linux" || term == "ansi" || term == "cons25" || term == "xterm-color" ||
         term.find("-8color") != std::string_view::npos;
}

// xterm mouse tracking: not on the bare Linux console (gpm is no xterm), not
// on terminals that are not xterm descendants.
bool HasXtermMouse(std::string_view term) {
  return !IsColourless(term) && term != "linux" && term != "ansi" && term != "cons25";
}

bool LocaleIsUtf8(const TerminalEnvironment& environment) {
  const char* locale = nullptr;
  for (const char* candidate : {environment.lcAll, environment.lcCtype, environment.lang}) {
    if (IsSet(candidate)) {
      locale = candidate;
      break;
    }
  }
  if (locale == nullptr) return false;
  std::string lower = Lower(locale);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

TerminalProfile ProfileFor(const TerminalEnvironment& environment) {
  std::string term = Lower(IsSet(environment.term) ? environment.term : "");
  TerminalProfile profile;
  if (IsColourless(term) || IsSet(environment.noColor)) {
    profile.colours = ColourDepth::kMonochrome;
  } else if (IsEightColour(term)) {
    profile.colours = ColourDepth::kEight;
  }
  profile.mouse = HasXtermMouse(term);
  profile.utf8 = LocaleIsUtf8(environment);
  return profile;
}

TerminalEnvironment CurrentEnvironment() {
  return {std::getenv("TERM"), std::getenv("NO_COLOR"), std::getenv("LC_ALL"),
          std::getenv("LC_CTYPE"), std::getenv("LANG")};
}

}  // namespace bastidy
