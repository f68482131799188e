// Keys in PC form, as every backend delivers them and every screen reads
// them: one character, or NUL followed by the key's scan code.
#pragma once

#include <string>

namespace bastidy {

// Extended keys arrive as NUL followed by one of these scan codes.
enum ScanCode : unsigned char {
  kScanShiftTab = 15,
  kScanF1 = 59,
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanInsert = 82,
  kScanDelete = 83,
};

// The key string of an extended key: NUL then the scan code.
inline std::string ExtendedKey(unsigned char scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

constexpr char kKeyTab = 9;
constexpr char kKeyEnter = 13;
constexpr char kKeyEsc = 27;

}  // namespace bastidy
