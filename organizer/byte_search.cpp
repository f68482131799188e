#include "organizer/byte_search.h"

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
#endif

// Every way below finds the masks of 64 bytes of which the four after them
// are readable too ("end s" or "end f" that starts in a block's last four
// bytes reaches into the next block), for as many blocks in a row as it is
// given.
constexpr size_t kReadable = kMaskBlock + 4;

void BlocksByBytes(const char* bytes, size_t count, char lineEndByte, BlockMasks* masks) {
  for (size_t k = 0; k < count; ++k, bytes += kMaskBlock) {
    BlockMasks block;
    for (size_t i = 0; i < kMaskBlock; ++i) {
      if (bytes[i] == lineEndByte) block.lineEnds |= uint64_t{1} << i;
      const char keyword = static_cast<char>(bytes[i + 4] | 0x20);
      if (bytes[i] == '"' || (HitAt(bytes + i, 4) && (keyword == 's' || keyword == 'f'))) {
        block.endStarts |= uint64_t{1} << i;
      }
    }
    masks[k] = block;
  }
}

#if defined(__SSE2__)
void BlocksBySse2(const char* bytes, size_t count, char lineEndByte, BlockMasks* masks) {
  const __m128i lineEnd = _mm_set1_epi8(lineEndByte);
  for (size_t k = 0; k < count; ++k, bytes += kMaskBlock) {
    BlockMasks block;
    for (int part = 0; part < 4; ++part) {
      const char* at = bytes + 16 * part;
      const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(at), lineEnd)));
      block.lineEnds |= static_cast<uint64_t>(ends) << (16 * part);
      block.endStarts |= static_cast<uint64_t>(EndStartLanes(at)) << (16 * part);
    }
    masks[k] = block;
  }
}
#endif

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define BASTIDY_WIDE_VECTORS 1

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Load32(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Lower32(const char* at) {
  return _mm256_or_si256(Load32(at), _mm256_set1_epi8(0x20));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Is32(__m256i bytes, char c) {
  return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c));
}

[[gnu::target("avx2"), gnu::always_inline]] inline uint64_t Bits32(__m256i lanes) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(lanes));
}

// The same tests 32 bytes at a time.
[[gnu::target("avx2")]] void BlocksByAvx2(const char* bytes, size_t count, char lineEndByte,
                                          BlockMasks* masks) {
  for (size_t k = 0; k < count; ++k, bytes += kMaskBlock) {
    BlockMasks block;
    for (int half = 0; half < 2; ++half) {
      const char* at = bytes + 32 * half;
      const __m256i first = Load32(at);
      const __m256i keyword = Lower32(at + 4);
      const __m256i word = _mm256_and_si256(
          _mm256_and_si256(_mm256_and_si256(Is32(Lower32(at), 'e'), Is32(Lower32(at + 1), 'n')),
                           _mm256_and_si256(Is32(Lower32(at + 2), 'd'), Is32(Load32(at + 3), ' '))),
          _mm256_or_si256(Is32(keyword, 's'), Is32(keyword, 'f')));
      block.lineEnds |= Bits32(Is32(first, lineEndByte)) << (32 * half);
      block.endStarts |= Bits32(_mm256_or_si256(word, Is32(first, '"'))) << (32 * half);
    }
    masks[k] = block;
  }
}

[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __m512i Load64(const char* at) {
  return _mm512_loadu_si512(at);
}

[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __m512i Lower64(const char* at) {
  return _mm512_or_si512(Load64(at), _mm512_set1_epi8(0x20));
}

[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline uint64_t Is64(__m512i bytes,
                                                                             char c) {
  return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c));
}

// The same tests on a whole block at once, each comparison giving its
// 64 bits directly.
[[gnu::target("avx512f,avx512bw")]] void BlocksByAvx512(const char* bytes, size_t count,
                                                        char lineEndByte, BlockMasks* masks) {
  for (size_t k = 0; k < count; ++k, bytes += kMaskBlock) {
    const __m512i first = Load64(bytes);
    const __m512i keyword = Lower64(bytes + 4);
    const uint64_t word = Is64(Lower64(bytes), 'e') & Is64(Lower64(bytes + 1), 'n') &
                          Is64(Lower64(bytes + 2), 'd') & Is64(Load64(bytes + 3), ' ') &
                          (Is64(keyword, 's') | Is64(keyword, 'f'));
    masks[k].lineEnds = Is64(first, lineEndByte);
    masks[k].endStarts = word | Is64(first, '"');
  }
}
#endif

using BlocksWay = void (*)(const char* bytes, size_t count, char lineEndByte, BlockMasks* masks);

BlocksWay WayOf(VectorWidth width) {
  switch (width) {
#if defined(BASTIDY_WIDE_VECTORS)
    case VectorWidth::kAvx512:
      return BlocksByAvx512;
    case VectorWidth::kAvx2:
      return BlocksByAvx2;
#endif
#if defined(__SSE2__)
    case VectorWidth::kSse2:
      return BlocksBySse2;
#endif
    default:
      return BlocksByBytes;
  }
}

}  // namespace

bool HasVectorWidth(VectorWidth width) {
  switch (width) {
    case VectorWidth::kBytes:
      return true;
    case VectorWidth::kSse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case VectorWidth::kAvx2:
#if defined(BASTIDY_WIDE_VECTORS)
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
    case VectorWidth::kAvx512:
#if defined(BASTIDY_WIDE_VECTORS)
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
      return false;
#endif
  }
  return false;
}

VectorWidth WidestVectorWidth() {
  for (VectorWidth width : {VectorWidth::kAvx512, VectorWidth::kAvx2, VectorWidth::kSse2}) {
    if (HasVectorWidth(width)) return width;
  }
  return VectorWidth::kBytes;
}

void MasksOfBlocksWith(VectorWidth width, std::string_view text, size_t start, size_t count,
                       char lineEndByte, BlockMasks* masks) {
  const BlocksWay way = WayOf(width);
  // The blocks that are followed by four more readable bytes are looked at
  // in place.
  const size_t left = text.size() - start;
  const size_t inPlace =
      left < kReadable ? 0 : std::min(count, (left - kReadable) / kMaskBlock + 1);
  way(text.data() + start, inPlace, lineEndByte, masks);
  for (size_t k = inPlace; k < count; ++k) {
    // Near the end the bytes are looked at in a zero-padded copy; a zero
    // byte is no line end and takes part in no hit.
    const size_t at = start + k * kMaskBlock;
    char padded[kReadable] = {};
    std::memcpy(padded, text.data() + at, std::min(kReadable, text.size() - at));
    way(padded, 1, lineEndByte, masks + k);
  }
}

void MasksOfBlocks(std::string_view text, size_t start, size_t count, char lineEndByte,
                   BlockMasks* masks) {
  static const VectorWidth widest = WidestVectorWidth();
  MasksOfBlocksWith(widest, text, start, count, lineEndByte, masks);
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
