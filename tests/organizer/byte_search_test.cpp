#include "organizer/byte_search.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace bastidy
