#include "organizer/byte_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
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

// Bit i set when "end s", "end f" (any case) or a quote starts at bytes + i
// (i = 0-15); 20 bytes must be readable.
[[gnu::always_inline]] inline unsigned EndStartLanes(const char* bytes) {
  const __m128i keyword = LowerLetters(bytes + 4);
  __m128i word = _mm_and_si128(
      _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(LowerLetters(bytes), _mm_set1_epi8('e')),
                                  _mm_cmpeq_epi8(LowerLetters(bytes + 1), _mm_set1_epi8('n'))),
                    _mm_and_si128(_mm_cmpeq_epi8(LowerLetters(bytes + 2), _mm_set1_epi8('d')),
                                  _mm_cmpeq_epi8(Load(bytes + 3), _mm_set1_epi8(' ')))),
      _mm_or_si128(_mm_cmpeq_epi8(keyword, _mm_set1_epi8('s')),
                   _mm_cmpeq_epi8(keyword, _mm_set1_epi8('f'))));
  __m128i quote = _mm_cmpeq_epi8(Load(bytes), _mm_set1_epi8('"'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(word, quote)));
}

// Bit i set when "def", "$d" or "$s" (any case) starts at bytes + i (i =
// 0-15); 18 bytes must be readable. "$" | 0x20 is "$" itself.
[[gnu::always_inline]] inline unsigned DefaultHintLanes(const char* bytes) {
  const __m128i first = LowerLetters(bytes);
  const __m128i second = LowerLetters(bytes + 1);
  __m128i def = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8('d')),
                                            _mm_cmpeq_epi8(second, _mm_set1_epi8('e'))),
                              _mm_cmpeq_epi8(LowerLetters(bytes + 2), _mm_set1_epi8('f')));
  __m128i metacommand = _mm_and_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8('$')),
                                      _mm_or_si128(_mm_cmpeq_epi8(second, _mm_set1_epi8('d')),
                                                   _mm_cmpeq_epi8(second, _mm_set1_epi8('s'))));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(def, metacommand)));
}
#else
bool DefaultHintAt(const char* bytes) {
  const char a = static_cast<char>(bytes[0] | 0x20);
  const char b = static_cast<char>(bytes[1] | 0x20);
  return (a == 'd' && b == 'e' && (bytes[2] | 0x20) == 'f') || (a == '$' && (b == 'd' || b == 's'));
}
#endif

// The masks of 64 bytes, of which the four after them are readable too.
[[gnu::always_inline]] inline BlockMasks MasksOfReadableBlock(const char* bytes, char lineEndByte) {
  BlockMasks masks;
#if defined(__SSE2__)
  const __m128i lineEnd = _mm_set1_epi8(lineEndByte);
  for (int part = 0; part < 4; ++part) {
    const char* at = bytes + 16 * part;
    const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(at), lineEnd)));
    masks.lineEnds |= static_cast<uint64_t>(ends) << (16 * part);
    masks.endStarts |= static_cast<uint64_t>(EndStartLanes(at)) << (16 * part);
    masks.defaultHints |= static_cast<uint64_t>(DefaultHintLanes(at)) << (16 * part);
  }
#else
  for (size_t i = 0; i < kMaskBlock; ++i) {
    if (bytes[i] == lineEndByte) masks.lineEnds |= uint64_t{1} << i;
    const char keyword = static_cast<char>(bytes[i + 4] | 0x20);
    if (bytes[i] == '"' || (HitAt(bytes + i, 4) && (keyword == 's' || keyword == 'f'))) {
      masks.endStarts |= uint64_t{1} << i;
    }
    if (DefaultHintAt(bytes + i)) masks.defaultHints |= uint64_t{1} << i;
  }
#endif
  return masks;
}

}  // namespace

void MasksOfBlocks(std::string_view text, size_t start, size_t count, char lineEndByte,
                   BlockMasks* masks) {
  // "end s" or "end f" that starts in a block's last four bytes reaches
  // into the next block.
  constexpr size_t kReadable = kMaskBlock + 4;
  size_t k = 0;
  for (size_t at = start; k < count && text.size() - at >= kReadable; ++k, at += kMaskBlock) {
    masks[k] = MasksOfReadableBlock(text.data() + at, lineEndByte);
  }
  for (; k < count; ++k) {
    // Near the end the bytes are looked at in a zero-padded copy; a zero
    // byte is no line end and takes part in no hit.
    const size_t at = start + k * kMaskBlock;
    char padded[kReadable] = {};
    std::memcpy(padded, text.data() + at, std::min(kReadable, text.size() - at));
    masks[k] = MasksOfReadableBlock(padded, lineEndByte);
  }
}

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
