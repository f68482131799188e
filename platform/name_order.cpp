#include <cstdint>
#include <string>

#include "platform/directory_search.h"

namespace bastidy {

namespace {

// The capital of a letter of the Latin, Greek and Cyrillic alphabets that
// has one; every other character as it is.
char32_t Capital(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if (c < 0x80) return c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  // Latin Extended-A: most letters come as capital, small pairs.
  bool evenCapital = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if (evenCapital && (c & 1) == 1) return c - 1;
  if (oddCapital && (c & 1) == 0) return c - 1;
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

// The next character of a UTF-8 name from i on; a byte that starts no
// well-formed character stands for itself.
char32_t NextCharacter(const std::string& name, std::size_t& i) {
  auto lead = static_cast<std::uint8_t>(name[i]);
  int length = lead >= 0xF5 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  if (lead >= 0x80 && length > 1 && i + length <= name.size()) {
    char32_t c = lead & (0x7F >> length);
    bool wellFormed = true;
    for (int k = 1; k < length && wellFormed; ++k) {
      auto follow = static_cast<std::uint8_t>(name[i + k]);
      wellFormed = (follow & 0xC0) == 0x80;
      c = (c << 6) | (follow & 0x3F);
    }
    bool shortest = length == 2 || (length == 3 && c >= 0x800) || (length == 4 && c >= 0x10000);
    if (wellFormed && shortest && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
      i += length;
      return c;
    }
  }
  ++i;
  return lead;
}

// The name in capitals as UTF-16, the form in which NTFS compares names.
std::u16string CompareForm(const std::string& name) {
  std::u16string form;
  for (std::size_t i = 0; i < name.size();) {
    char32_t c = Capital(NextCharacter(name, i));
    if (c >= 0x10000) {
      form += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      form += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      form += static_cast<char16_t>(c);
    }
  }
  return form;
}

}  // namespace

bool ListedBefore(const std::string& a, const std::string& b) {
  std::u16string formA = CompareForm(a), formB = CompareForm(b);
  if (formA != formB) return formA < formB;
  return a < b;  // names that differ only in letter case, in a fixed order
}

}  // namespace bastidy
