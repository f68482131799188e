#include "engine/scan/byte_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bastidy {

namespace {

bool HitAt(const char* bytes, size_t left) {
  if (bytes[0] == '"') return true;
  return left >= 4 && (bytes[0] | 0x20) == 'e' && (bytes[1] | 0x20) == 'n' &&
         (bytes[2] | 0x20) == 'd' && bytes[3] == ' ';
}

size_t FindOneByOne(std::string_view text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (HitAt(text.data() + i, text.size() - i)) return i;
  }
  return std::string_view::npos;
}

#if defined(__SSE2__)
__m128i Load(const char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

__m128i LowerLetters(const char* bytes) {
  return _mm_or_si128(Load(bytes), _mm_set1_epi8(0x20));
}

// Bit i set when a hit starts at bytes + i (i = 0-15); 19 bytes must be
// readable.
[[gnu::always_inline]] inline unsigned HitLanes(const char* bytes) {
  __m128i word =
      _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(LowerLetters(bytes), _mm_set1_epi8('e')),
                                  _mm_cmpeq_epi8(LowerLetters(bytes + 1), _mm_set1_epi8('n'))),
                    _mm_and_si128(_mm_cmpeq_epi8(LowerLetters(bytes + 2), _mm_set1_epi8('d')),
                                  _mm_cmpeq_epi8(Load(bytes + 3), _mm_set1_epi8(' '))));
  __m128i quote = _mm_cmpeq_epi8(Load(bytes), _mm_set1_epi8('"'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(word, quote)));
}

#endif

}  // namespace

size_t FindEndWordOrQuote(std::string_view text, size_t from) {
#if defined(__SSE2__)
  constexpr size_t kSpan = 16 + 3;  // bytes one block looks at
  const size_t n = text.size();
  if (n < kSpan && from < n) {
    // A short text is looked at in a zero-padded copy; zero bytes match
    // nothing.
    char padded[kSpan] = {};
    std::memcpy(padded, text.data(), n);
    unsigned lanes = HitLanes(padded) & (~0u << from) & ((1u << n) - 1);
    if (lanes) return std::countr_zero(lanes);
    // Lanes cover 16 starts; beyond them only a quote fits.
    return FindOneByOne(text, std::max<size_t>(from, 16));
  }
  if (n >= kSpan && from < n) {
    size_t i = from;
    for (; i + kSpan <= n; i += 16) {
      if (unsigned lanes = HitLanes(text.data() + i)) return i + std::countr_zero(lanes);
    }
    // The last block ends three bytes before the text's end; its lanes
    // before i were looked at already, and the last three bytes can only
    // hold a quote.
    const size_t last = n - kSpan;
    if (i < n - 3) {
      unsigned lanes = HitLanes(text.data() + last) & (~0u << (i - last));
      if (lanes) return last + std::countr_zero(lanes);
    }
    return FindOneByOne(text, std::max(i, n - 3));
  }
#endif
  return FindOneByOne(text, from);
}

}  // namespace bastidy
