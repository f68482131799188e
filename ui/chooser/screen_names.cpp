#include "ui/chooser/screen_names.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/cp437.h"

namespace bastidy {

namespace {

// Decodes strict UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF); none when the bytes are not UTF-8.
std::optional<std::u32string> DecodeUtf8(const std::string& bytes) {
  std::u32string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<std::uint8_t>(bytes[i]);
    int length;
    char32_t c, least;
    if (lead < 0x80) {
      out += lead;
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, c = lead & 0x07, least = 0x10000;
    } else {
      return std::nullopt;
    }
    // Keeps the reads of the following bytes inside the string when a sequence is broken off at
    // its end.
    if (i + length > bytes.size()) return std::nullopt;
    for (int k = 1; k < length; ++k) {
      auto follow = static_cast<std::uint8_t>(bytes[i + k]);
      if ((follow & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (follow & 0x3F);
    }
    // The least value catches overlong forms: C0 80 decodes to 0, below 80h.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out += c;
    i += length;
  }
  return out;
}

std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\\', start);
    if (end == std::string::npos) end = text.size();
    names.push_back(text.substr(start, end - start));
    // A closing "\" puts start at the end of the text, so "WORK\SRC\" gives two names and no empty
    // third.
    start = end + 1;
  }
  return names;
}

// text in cells characters: its start, "~" and its last tail characters.
std::string AroundTilde(const std::string& text, std::size_t cells, std::size_t tail) {
  return text.substr(0, cells - 1 - tail) + '~' + text.substr(text.size() - tail);
}

}  // namespace

std::string ScreenName(const std::string& name) {
  std::optional<std::u32string> characters = DecodeUtf8(name);
  if (!characters) return name;
  std::string cells;
  cells.reserve(characters->size());
  for (char32_t c : *characters) {
    std::optional<std::uint8_t> code = UnicodeToCp437(c);
    cells += code ? static_cast<char>(*code) : '?';
  }
  return cells;
}

std::string CutToCells(const std::string& text, std::size_t cells) {
  if (text.size() <= cells) return text;
  if (cells == 0) return {};
  return text.substr(0, cells - 1) + kCutMark;
}

std::string ShortenName(const std::string& name, std::size_t cells) {
  if (name.size() <= cells) return name;
  if (cells < 3) return name.substr(0, cells);
  const std::size_t room = cells - 1;  // beside the "~"
  std::size_t tail = room / 2;
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    std::size_t extension = name.size() - dot;
    if (extension > tail && extension < room) tail = extension;
  }
  return AroundTilde(name, cells, tail);
}

std::string ScreenPath(const std::string& path, std::size_t cells) {
  std::size_t root = path.find('\\');
  if (root == std::string::npos) return ShortenName(ScreenName(path), cells);
  const std::string prefix = ScreenName(path.substr(0, root + 1));
  std::vector<std::string> names = SplitNames(path.substr(root + 1));
  std::string whole = prefix;
  for (const std::string& name : names) whole += ScreenName(name) + "\\";
  if (whole.size() <= cells) return whole;
  if (cells < 3) return whole.substr(0, cells);

  // The end is the folder the user is in: it keeps that folder's name whole
  // when it is longer than half the room and fits beside the drive and root;
  // a name longer still keeps as much of its end as fits beside them.
  const std::size_t room = cells - 1;  // beside the "~"
  std::size_t tail = room / 2;
  if (!names.empty() && room > prefix.size()) {
    std::size_t folder = ScreenName(names.back()).size() + 2;  // with "\" either side
    if (folder > tail) tail = std::min(folder, room - prefix.size());
  }
  return AroundTilde(whole, cells, tail);
}

}  // namespace bastidy
