/*
 * Turns a file name into text that shows its control and undecodable bytes as \x escapes.
 * ShownName settles once which characters the standard streams show, and ShownNameIn then walks
 * the name, asking Utf8CharacterLength how far each non-ASCII character reaches when they show
 * UTF-8.
 */
#include "text/shown_name.h"

#include "platform/file_service.h"
#include "platform/program_start.h"

namespace bastidy {

namespace {

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

void AppendEscaped(std::string& shown, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  shown += "\\x";
  shown += kDigits[byte >> 4];
  shown += kDigits[byte & 0x0F];
}

bool IsControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

// Returns the length in bytes of the multi-byte character `text` starts with, or 0 when there is
// none; ASCII gives 0 too, so callers handle it first.
size_t Utf8CharacterLength(std::string_view text) {
  // Past the end this gives 0, which no continuation range admits, so a character cut off by the
  // end is refused without a length check.
  auto at = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
  const unsigned char lead = at(0);
  // The range of the second byte, which rules out the overlong forms, the
  // surrogates and what lies above U+10FFFF; the others are 80h-BFh.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  size_t length = 0;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (!InRange(at(1), low, high)) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!InRange(at(i), 0x80, 0xBF)) return 0;
  }
  return length;
}

std::string ShownNameIn(std::string_view name, ShownCharacters characters) {
  const bool separatesDirectories = kDirectorySeparators.find('\\') != std::string_view::npos;
  std::string shown;
  shown.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const unsigned char byte = static_cast<unsigned char>(name[i]);
    if (byte == '\\') {
      // Where a backslash is an ordinary name character it is doubled, so it cannot be mistaken
      // for the start of an escape.
      shown += separatesDirectories ? "\\" : "\\\\";
      ++i;
    } else if (IsControl(byte)) {
      AppendEscaped(shown, byte);
      ++i;
    } else if (byte < 0x80) {
      shown += name[i++];
    } else if (characters == ShownCharacters::kEightBit) {
      if (byte <= 0x9F) {
        AppendEscaped(shown, byte);
      } else {
        shown += name[i];
      }
      ++i;
    } else if (size_t length = Utf8CharacterLength(name.substr(i)); length == 0) {
      // Only one byte is passed over, so decoding resumes at the next: E2 82 41 becomes \xe2\x82A.
      AppendEscaped(shown, byte);
      ++i;
    } else if (byte == 0xC2 && static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      // U+0080-U+009F, the C1 controls.
      AppendEscaped(shown, byte);
      // The nonzero length guarantees that this second byte exists.
      AppendEscaped(shown, static_cast<unsigned char>(name[i + 1]));
      i += 2;
    } else {
      shown.append(name.substr(i, length));
      i += length;
    }
  }
  return shown;
}

std::string ShownName(std::string_view name) {
  // Set at the first call and kept for the rest of the run.
  static const ShownCharacters characters =
      StandardStreamsShowUtf8() ? ShownCharacters::kUtf8 : ShownCharacters::kEightBit;
  return ShownNameIn(name, characters);
}

}  // namespace bastidy
