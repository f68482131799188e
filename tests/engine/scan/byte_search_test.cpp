#include "engine/scan/byte_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scan/internal/block_masks.h"

namespace bastidy {
namespace {

size_t PlainSearch(const std::string& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"') return i;
    if (i + 4 <= text.size() && (text[i] | 0x20) == 'e' && (text[i + 1] | 0x20) == 'n' &&
        (text[i + 2] | 0x20) == 'd' && text[i + 3] == ' ') {
      return i;
    }
  }
  return std::string::npos;
}

// The block search looks at sixteen positions at a time and treats short
// texts and the last block apart; every length and start must agree with a
// plain search.
TEST(FindEndWordOrQuoteTest, AgreesWithAPlainSearchAtEveryLengthAndStart) {
  const std::string pieces[] = {"x", " ", "End ", "eNd", "\"", "d ", "END  ", "\xE5nd "};
  unsigned seed = 99;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = round % 23; n > 0; --n) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % 8];
    }
    // Keep the text in its own allocation, so reading past it would show
    // under the address sanitizer.
    std::string exact(text);
    for (size_t from = 0; from <= exact.size() + 1; ++from) {
      ASSERT_EQ(FindEndWordOrQuote(exact, from), PlainSearch(exact, from))
          << '"' << exact << "\" from " << from;
    }
  }
}

// A line ends at every CR, and at every LF that does not follow a CR.
bool EndsALine(const std::string& text, size_t i) {
  return text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'));
}

// Where the last line end before text[i] stands, or npos.
size_t LineEndBefore(const std::string& text, size_t i) {
  while (i > 0) {
    if (EndsALine(text, --i)) return i;
  }
  return std::string::npos;
}

// Whether an even number of quotes stand before text[i] in its line, or
// that line began before `start`.
bool OutsideQuotes(const std::string& text, size_t start, size_t i) {
  const size_t lineEnd = LineEndBefore(text, i);
  if (lineEnd == std::string::npos || lineEnd < start) return true;
  const auto quotes = std::count(text.begin() + static_cast<std::ptrdiff_t>(lineEnd),
                                 text.begin() + static_cast<std::ptrdiff_t>(i), '"');
  return quotes % 2 == 0;
}

bool UnknownLine(const std::string& text, size_t start, size_t i) {
  const size_t lineEnd = LineEndBefore(text, i);
  return lineEnd == std::string::npos || lineEnd < start;
}

// Whether a procedure end may start at text[i], for masks found from
// `start` on: an opening quote right after the start of "end " ("e", "en",
// "end" or "end "), or "end s" or "end f" in any letter case, all of it
// inside the text, outside quotes. In a line that began before `start`
// every quote may open and every end text may stand outside.
bool PlainEndStart(const std::string& text, size_t start, size_t i) {
  const bool unknown = UnknownLine(text, start, i);
  if (text[i] == '"') {
    if (!unknown && !OutsideQuotes(text, start, i)) return false;
    for (size_t length = 1; length <= 4 && length <= i; ++length) {
      std::string before = text.substr(i - length, length);
      for (char& c : before) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      }
      if (before == std::string("end ").substr(0, length)) return true;
    }
    return false;
  }
  if (i + 5 > text.size()) return false;
  const char keyword = static_cast<char>(text[i + 4] | 0x20);
  if (PlainSearch(text.substr(i, 4), 0) != 0 || (keyword != 's' && keyword != 'f')) return false;
  return unknown || OutsideQuotes(text, start, i);
}

// "def", "dec", "dat", "opt", "$d", "$s", "$c" or "$l" starting at
// text[i], letters in any case (and the byte that | 0x20 makes a "$"
// counting as one), all of it inside the text.
bool PlainDefaultHint(const std::string& text, size_t i) {
  auto lower = [&](size_t at) { return at < text.size() ? static_cast<char>(text[at] | 0x20) : 0; };
  std::string three;
  for (size_t k = 0; k < 3; ++k) three += lower(i + k);
  const char second = lower(i + 1);
  return three == "def" || three == "dec" || three == "dat" || three == "opt" ||
         (lower(i) == '$' && (second == 'd' || second == 's' || second == 'c' || second == 'l'));
}

// A "$" or "#" (or the byte that | 0x20 makes one) at text[i], first in
// the text or after a blank, tab, CR, LF or zero byte.
bool PlainConditionalHint(const std::string& text, size_t i) {
  const char lower = static_cast<char>(text[i] | 0x20);
  if (lower != '$' && lower != '#') return false;
  return i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t' || text[i - 1] == '\r' ||
         text[i - 1] == '\n' || text[i - 1] == '\0';
}

// Blocks are looked at in place while 68 bytes are left and in a padded
// copy near the end, so every length and block start is compared with a
// byte-by-byte reading, for both line end bytes and every vector width this
// processor has.
TEST(MasksOfBlocksTest, AgreeWithAByteByByteReadingAtEveryLengthAndStart) {
  std::vector<VectorWidth> widths;
  for (VectorWidth width :
       {VectorWidth::kBytes, VectorWidth::kSse2, VectorWidth::kAvx2, VectorWidth::kAvx512}) {
    if (HasVectorWidth(width)) widths.push_back(width);
  }
  ASSERT_TRUE(HasVectorWidth(WidestVectorWidth()));
  ::testing::Test::RecordProperty("vector widths", static_cast<int>(widths.size()));
  const std::string pieces[] = {
      "x",        " ",          "End ",    "end S",     "eNd f",     "END Sub",
      "\"",       "\r",         "\n",      "\r\n",      "d s",       "end\rs",
      "\xC5nd s", "end  f",     "e\"",     "En\"",      "enD\"",     "END \"",
      "nd\"",     "\xC5\"",     "end\r\"", "\"end s\"", "\"\"END F", "DefInt",
      "$D",       "'$s",        "\x04S",   "de",        "f",         "#",
      "\t",       "\x03",       "$",       "x#",        "\t #",      std::string("\0#", 2),
      "DeClare",  "daTA",       "dat",     "Option",    "opT",       "$Checking",
      "$l",       "$C",         "\x01at",  "d\x01t",    "o",         "c",
      "T",        "CALLBACK F", "FASTPROC"};
  constexpr size_t kPieces = sizeof(pieces) / sizeof(pieces[0]);
  unsigned seed = 7;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int n = round % 61; n > 0; --n) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % kPieces];
    }
    const std::string exact(text);
    const size_t n = exact.size();
    {
      // The plain readings of every position, once per text: the hints do
      // not depend on where the masks start, and a possible end start only
      // on whether its line began before that (see below).
      std::vector<bool> defaultHint(n), conditionalHint(n), endInKnownLine(n), endInUnknownLine(n);
      for (size_t i = 0; i < n; ++i) {
        defaultHint[i] = PlainDefaultHint(exact, i);
        conditionalHint[i] = PlainConditionalHint(exact, i);
        endInKnownLine[i] = PlainEndStart(exact, 0, i);
        endInUnknownLine[i] = PlainEndStart(exact, i, i);
      }
      for (size_t start = 0; start < n; ++start) {
        // Up to the first line end from `start` on, a position lies in a
        // line that began before the start; from there on in one whose
        // beginning the reading has seen (from 0 on, the same line).
        size_t firstLineEnd = start;
        while (firstLineEnd < n && !EndsALine(exact, firstLineEnd)) ++firstLineEnd;
        if (firstLineEnd == n) firstLineEnd = std::string::npos;
        const size_t count = (n - start + kMaskBlock - 1) / kMaskBlock;
        std::vector<BlockMasks> expected(count);
        for (size_t i = start; i < n; ++i) {
          BlockMasks& block = expected[(i - start) / kMaskBlock];
          const uint64_t bit = uint64_t{1} << ((i - start) % kMaskBlock);
          const bool unknownLine = firstLineEnd == std::string::npos || i <= firstLineEnd;
          if (EndsALine(exact, i)) block.lineEnds |= bit;
          if (exact[i] == '\n') block.lineFeeds |= bit;
          const char letter = static_cast<char>(exact[i] | 0x20);
          if (letter == 's' || letter == 'f' || letter == 'c' || letter == 't') {
            block.headerLetters |= bit;
          }
          if (defaultHint[i]) block.defaultHints |= bit;
          if (conditionalHint[i]) block.conditionalHints |= bit;
          if (unknownLine ? endInUnknownLine[i] : endInKnownLine[i]) block.endStarts |= bit;
        }
        // Bits past the text's end stay clear: the expected masks have none.
        for (VectorWidth width : widths) {
          std::vector<BlockMasks> masks(count);
          MasksOfBlocksWith(width, exact, start, count, masks.data());
          for (size_t k = 0; k < count; ++k) {
            const auto where = [&] {
              return ::testing::PrintToString(exact) + " width " +
                     std::to_string(static_cast<int>(width)) + " from " + std::to_string(start) +
                     " block " + std::to_string(k);
            };
            ASSERT_EQ(masks[k].lineEnds, expected[k].lineEnds) << where();
            ASSERT_EQ(masks[k].defaultHints, expected[k].defaultHints) << where();
            ASSERT_EQ(masks[k].conditionalHints, expected[k].conditionalHints) << where();
            ASSERT_EQ(masks[k].endStarts, expected[k].endStarts) << where();
            ASSERT_EQ(masks[k].lineFeeds, expected[k].lineFeeds) << where();
            ASSERT_EQ(masks[k].headerLetters, expected[k].headerLetters) << where();
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace bastidy
