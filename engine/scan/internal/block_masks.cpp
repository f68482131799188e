#include "engine/scan/internal/block_masks.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/processor.h"

namespace bastidy {

namespace {

#if defined(__SSE2__)
__m128i Load(const char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}
#endif

// What each of 64 bytes is, one bit per byte.
struct ByteClasses {
  uint64_t e = 0, n = 0, d = 0, s = 0, f = 0;  // the letter, in either case
  uint64_t a = 0, t = 0, c = 0, o = 0, p = 0, l = 0;
  uint64_t blank = 0, quote = 0, cr = 0, lineFeed = 0;
  uint64_t dollar = 0;  // "$", or the byte that | 0x20 makes one
  uint64_t hash = 0;    // "#", the same way
  uint64_t gap = 0;     // a blank (or zero byte), tab, CR or LF
};

// Each class with every bit moved by `bits` (left when positive).
inline ByteClasses Moved(const ByteClasses& c, int bits) {
  auto move = [bits](uint64_t mask) { return bits > 0 ? mask << bits : mask >> -bits; };
  return {move(c.e),     move(c.n),  move(c.d),        move(c.s),      move(c.f),    move(c.a),
          move(c.t),     move(c.c),  move(c.o),        move(c.p),      move(c.l),    move(c.blank),
          move(c.quote), move(c.cr), move(c.lineFeed), move(c.dollar), move(c.hash), move(c.gap)};
}

// The bytes at offset `shift` (-4 to 4) from each of the block's bytes, from
// the classes of the block and of the blocks before and after it.
inline uint64_t Shifted(uint64_t here, uint64_t before, uint64_t after, int shift) {
  if (shift < 0) return here << -shift | before >> (64 + shift);
  if (shift > 0) return here >> shift | after << (64 - shift);
  return here;
}

// Where the quotes of the lines that began before a block leave it: how
// many stood in the line that is still open, once a line end has been seen.
struct QuoteCarry {
  bool known = false;
  bool odd = false;
};

// Bit i set when an odd number of the bits up to i are set.
inline uint64_t PrefixParity(uint64_t bits) {
  bits ^= bits << 1;
  bits ^= bits << 2;
  bits ^= bits << 4;
  bits ^= bits << 8;
  bits ^= bits << 16;
  return bits ^ bits << 32;
}

// Which bytes lie between quotes within their line (an opening quote
// included): an odd number of quotes stand up to them in the line. For the
// line that began where the carry is not known yet, `unknown` has its bytes.
struct QuoteParity {
  uint64_t odd;
  uint64_t unknown;
};

inline QuoteParity QuotedBytes(uint64_t quotes, uint64_t lineEnds, QuoteCarry& carry) {
  uint64_t odd = PrefixParity(quotes) ^ (carry.odd ? ~uint64_t{0} : 0);
  // A line end within quotes ends an unclosed quote: the next line starts
  // outside, so the parity after it turns over. Rare in real text.
  for (uint64_t open = lineEnds & odd; open != 0;) {
    const int end = std::countr_zero(open);
    const uint64_t after = end == 63 ? 0 : ~uint64_t{0} << (end + 1);
    odd ^= after;
    open = lineEnds & odd & after;
  }
  uint64_t unknown = 0;
  if (!carry.known) {
    const int first = lineEnds != 0 ? std::countr_zero(lineEnds) : 63;
    unknown = first == 63 ? ~uint64_t{0} : (uint64_t{1} << (first + 1)) - 1;
  }
  if (lineEnds != 0) carry.known = true;
  // A line that ends with the block starts the next one outside quotes.
  carry.odd = ((odd & ~lineEnds) >> 63) != 0;
  return {odd, unknown};
}

// The carry QuotedBytes leaves after a block, for a block in which no
// byte's own parity matters: the quotes after its last line end, or all of
// them added to the carry when it holds none. Most blocks take this way,
// with and without line ends, so it has no branches.
inline void CarryQuotes(uint64_t quotes, uint64_t lineEnds, QuoteCarry& carry) {
  // The bits above the last line end (all of them when there is none).
  const uint64_t above = ~uint64_t{0} << 1 << (63 - std::countl_zero(lineEnds | 1));
  const uint64_t after = lineEnds == 0 ? quotes : quotes & above;
  const bool odd = (std::popcount(after) & 1) != 0;
  carry.odd = lineEnds == 0 ? carry.odd != odd : odd;
  carry.known = carry.known || lineEnds != 0;
}

// Where a procedure's end may start in a block: where "end s" or "end f"
// starts (`word`) outside quotes, and which of the quotes that follow the
// start of an end text (`joinable`) may open one; the quote carry goes on
// to the next block either way. The parity of each byte is worked out only
// when one of them is there.
inline uint64_t EndStartsOf(uint64_t word, uint64_t joinable, uint64_t quotes, uint64_t lineEnds,
                            QuoteCarry& carry) {
  if ((word | joinable) == 0) {
    CarryQuotes(quotes, lineEnds, carry);
    return 0;
  }
  const QuoteParity parity = QuotedBytes(quotes, lineEnds, carry);
  const uint64_t outside = ~parity.odd | parity.unknown;
  const uint64_t opening = parity.odd | parity.unknown;
  return (word & outside) | (joinable & opening);
}

// The block's masks from the classes of its 64 bytes and of the blocks
// before and after it (of which only the four nearest bytes count). An end
// text may start where "end s" or "end f" stands outside quotes. Where
// removing quoted text joins the pieces around it, the text before the
// opening quote of the join must end in the start of an end text: "e", "en",
// "end" or "end ". Any end text lies in one piece or begins in such a
// piece, so no quote elsewhere can make one.
[[gnu::always_inline]] inline BlockMasks Combine(const ByteClasses& before, const ByteClasses& here,
                                                 const ByteClasses& after, QuoteCarry& carry) {
  auto at = [&](uint64_t ByteClasses::*kind, int shift) {
    return Shifted(here.*kind, before.*kind, after.*kind, shift);
  };
  using C = ByteClasses;
  // "$" | 0x20 is "$" itself, so "$d" and "$s" are found in any case too.
  const uint64_t hints =
      (here.d & ((at(&C::e, 1) & (at(&C::f, 2) | at(&C::c, 2))) | (at(&C::a, 1) & at(&C::t, 2)))) |
      (here.o & at(&C::p, 1) & at(&C::t, 2)) |
      (here.dollar & (at(&C::d, 1) | at(&C::s, 1) | at(&C::c, 1) | at(&C::l, 1)));
  const uint64_t conditional = (here.dollar | here.hash) & at(&C::gap, -1);
  // Every CR ends a line, and every LF that does not follow one.
  const uint64_t lineEnds = here.cr | (here.lineFeed & ~at(&C::cr, -1));
  BlockMasks masks{
      lineEnds, 0, hints, conditional, here.lineFeed, here.s | here.f | here.c | here.t};
  const uint64_t endWord = here.e & at(&C::n, 1) & at(&C::d, 2);
  if ((here.quote | endWord) == 0) {
    // Most blocks hold no quote and no "end": no end starts here, and a
    // line that ends here leaves no quote open.
    if (lineEnds != 0) carry = {true, false};
    return masks;
  }
  const uint64_t word = endWord & at(&C::blank, 3) & (at(&C::s, 4) | at(&C::f, 4));
  const uint64_t joinable = at(&C::e, -1) | (at(&C::e, -2) & at(&C::n, -1)) |
                            (at(&C::e, -3) & at(&C::n, -2) & at(&C::d, -1)) |
                            (at(&C::e, -4) & at(&C::n, -3) & at(&C::d, -2) & at(&C::blank, -1));
  masks.endStarts = EndStartsOf(word, here.quote & joinable, here.quote, lineEnds, carry);
  return masks;
}

// Every way below looks at 64-byte blocks of which the four bytes before and
// the four after are readable too, for as many blocks in a row as it is
// given. In the ways built on byte classes, each block's classes are found
// once and serve its neighbours too; only the first block's four bytes
// before and the last one's four after are looked at apart, in the 64
// bytes that end or start with them. The AVX-512 way loads the bytes
// around each lane instead.
constexpr size_t kBefore = 4;
constexpr size_t kAfter = 4;

template <class ClassesAt>
[[gnu::always_inline]] inline void CombineBlocks(const char* bytes, size_t count, BlockMasks* masks,
                                                 QuoteCarry& carry, ClassesAt classesAt) {
  if (count == 0) return;
  ByteClasses before = Moved(classesAt(bytes - kBefore), 64 - static_cast<int>(kBefore));
  ByteClasses here = classesAt(bytes);
  for (size_t k = 0; k < count; ++k, bytes += kMaskBlock) {
    const ByteClasses after = k + 1 < count
                                  ? classesAt(bytes + kMaskBlock)
                                  : Moved(classesAt(bytes + kAfter), static_cast<int>(kAfter) - 64);
    masks[k] = Combine(before, here, after, carry);
    before = here;
    here = after;
  }
}

// The ways of finding a block's byte classes differ only in how many bytes
// they test at once. Each holds the block's 64 bytes as it loaded them, and
// tells where they, or they lower-cased (| 0x20), hold a byte: one bit per
// byte.
struct ByteLanes {
  explicit ByteLanes(const char* bytes) : bytes_(bytes) {}
  uint64_t Raw(char c) const { return Where(c, 0); }
  uint64_t Lower(char c) const { return Where(c, 0x20); }

 private:
  uint64_t Where(char c, char fold) const {
    uint64_t bits = 0;
    for (size_t i = 0; i < kMaskBlock; ++i) {
      if (static_cast<char>(bytes_[i] | fold) == c) bits |= uint64_t{1} << i;
    }
    return bits;
  }
  const char* bytes_;
};

#if defined(__SSE2__)
struct Sse2Lanes {
  [[gnu::always_inline]] explicit Sse2Lanes(const char* bytes) {
    for (int part = 0; part < 4; ++part) {
      raw_[part] = Load(bytes + 16 * part);
      lower_[part] = _mm_or_si128(raw_[part], _mm_set1_epi8(0x20));
    }
  }
  [[gnu::always_inline]] uint64_t Raw(char c) const { return Where(raw_, c); }
  [[gnu::always_inline]] uint64_t Lower(char c) const { return Where(lower_, c); }

 private:
  [[gnu::always_inline]] static uint64_t Where(const __m128i* parts, char c) {
    uint64_t bits = 0;
    for (int part = 0; part < 4; ++part) {
      const auto found =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(parts[part], _mm_set1_epi8(c))));
      bits |= static_cast<uint64_t>(found) << (16 * part);
    }
    return bits;
  }
  __m128i raw_[4];
  __m128i lower_[4];
};
#endif

// The classes of a block's 64 bytes, as `Lanes` finds them. Inlined into
// each way (flattened into the AVX2 one), so that it takes that way's
// instruction set.
template <class Lanes>
[[gnu::always_inline]] inline ByteClasses ClassesOf(const char* bytes) {
  const Lanes lanes(bytes);
  ByteClasses c;
  c.e = lanes.Lower('e');
  c.n = lanes.Lower('n');
  c.d = lanes.Lower('d');
  c.s = lanes.Lower('s');
  c.f = lanes.Lower('f');
  c.a = lanes.Lower('a');
  c.t = lanes.Lower('t');
  c.c = lanes.Lower('c');
  c.o = lanes.Lower('o');
  c.p = lanes.Lower('p');
  c.l = lanes.Lower('l');
  c.blank = lanes.Raw(' ');
  c.quote = lanes.Raw('"');
  c.cr = lanes.Raw('\r');
  c.lineFeed = lanes.Raw('\n');
  c.dollar = lanes.Lower('$');
  c.hash = lanes.Lower('#');
  c.gap = lanes.Lower(' ') | lanes.Raw('\t') | lanes.Raw('\r') | lanes.Raw('\n');
  return c;
}

void BlocksByBytes(const char* bytes, size_t count, BlockMasks* masks, QuoteCarry& carry) {
  CombineBlocks(bytes, count, masks, carry, ClassesOf<ByteLanes>);
}

#if defined(__SSE2__)
void BlocksBySse2(const char* bytes, size_t count, BlockMasks* masks, QuoteCarry& carry) {
  CombineBlocks(bytes, count, masks, carry, ClassesOf<Sse2Lanes>);
}
#endif

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define BASTIDY_WIDE_VECTORS 1

// Its functions are not marked always_inline: a function of the common
// instruction set (ClassesOf) may not inline AVX2 code; BlocksByAvx2
// flattens them all into itself instead.
struct Avx2Lanes {
  [[gnu::target("avx2")]] explicit Avx2Lanes(const char* bytes) {
    for (int half = 0; half < 2; ++half) {
      raw_[half] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * half));
      lower_[half] = _mm256_or_si256(raw_[half], _mm256_set1_epi8(0x20));
    }
  }
  [[gnu::target("avx2")]] uint64_t Raw(char c) const { return Where(raw_, c); }
  [[gnu::target("avx2")]] uint64_t Lower(char c) const { return Where(lower_, c); }

 private:
  [[gnu::target("avx2")]] static uint64_t Where(const __m256i* halves, char c) {
    uint64_t bits = 0;
    for (int half = 0; half < 2; ++half) {
      const auto found = static_cast<uint32_t>(
          _mm256_movemask_epi8(_mm256_cmpeq_epi8(halves[half], _mm256_set1_epi8(c))));
      bits |= static_cast<uint64_t>(found) << (32 * half);
    }
    return bits;
  }
  __m256i raw_[2];
  __m256i lower_[2];
};

[[gnu::target("avx2"), gnu::flatten]] void BlocksByAvx2(const char* bytes, size_t count,
                                                        BlockMasks* masks, QuoteCarry& carry) {
  CombineBlocks(bytes, count, masks, carry, ClassesOf<Avx2Lanes>);
}

[[gnu::target("avx512f,avx512bw,popcnt"), gnu::always_inline]] inline __m512i BytesAt(
    const char* at) {
  return _mm512_loadu_si512(at);
}

[[gnu::target("avx512f,avx512bw,popcnt"), gnu::always_inline]] inline __m512i LowerAt(
    const char* at) {
  return _mm512_or_si512(_mm512_loadu_si512(at), _mm512_set1_epi8(0x20));
}

[[gnu::target("avx512f,avx512bw,popcnt"), gnu::always_inline]] inline __mmask64 Is(__m512i bytes,
                                                                                   char c) {
  return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c));
}

// Of the lanes in `lanes`, those where `bytes` holds c: the test of one
// more byte of a word that starts in each lane.
[[gnu::target("avx512f,avx512bw,popcnt"), gnu::always_inline]] inline __mmask64 AndIs(
    __mmask64 lanes, __m512i bytes, char c) {
  return _mm512_mask_cmpeq_epi8_mask(lanes, bytes, _mm512_set1_epi8(c));
}

// Where "e", "en", "end" and "end " start (letters in either case) in the
// 64 bytes from `bytes` on; 68 bytes must be readable.
struct EndPrefixes {
  uint64_t e, en, end, endBlank;
};

[[gnu::target("avx512f,avx512bw,popcnt"), gnu::always_inline]] inline EndPrefixes EndPrefixesAt(
    const char* bytes, __m512i lower, __m512i lower1, __m512i lower2) {
  const __mmask64 e = Is(lower, 'e');
  const __mmask64 en = AndIs(e, lower1, 'n');
  const __mmask64 end = AndIs(en, lower2, 'd');
  return {e, en, end, AndIs(end, BytesAt(bytes + 3), ' ')};
}

// The quotes at the first four bytes of a block that follow a start of
// "end " made by the bytes before them, from the prefixes of the 64 bytes
// before the block.
inline uint64_t JoinableAtStart(const EndPrefixes& before) {
  return before.e >> 63 | before.en >> 62 | before.end >> 61 | before.endBlank >> 60;
}

// The masks of one block, every word tested where it starts: the bytes
// after each lane (and the one before it) are loaded from one byte further
// on or back, so no mask is shifted but the starts of "end " that a quote
// may follow, whose last bits `joinableNext` carries to the next block.
[[gnu::target("avx512f,avx512bw,popcnt"), gnu::always_inline]] inline BlockMasks BlockByAvx512(
    const char* bytes, QuoteCarry& carry, uint64_t& joinableNext) {
  const __m512i raw = BytesAt(bytes);
  const __m512i lower = _mm512_or_si512(raw, _mm512_set1_epi8(0x20));
  const __m512i lower1 = LowerAt(bytes + 1);
  const __m512i lower2 = LowerAt(bytes + 2);
  const __m512i rawBefore = BytesAt(bytes - 1);
  const __m512i lowerBefore = _mm512_or_si512(rawBefore, _mm512_set1_epi8(0x20));
  const __mmask64 dollar = Is(lower, '$');
  const __mmask64 de = AndIs(Is(lower, 'd'), lower1, 'e');
  const __mmask64 defaults = AndIs(de, lower2, 'f') | AndIs(de, lower2, 'c') |
                             AndIs(AndIs(Is(lower, 'd'), lower1, 'a'), lower2, 't') |
                             AndIs(AndIs(Is(lower, 'o'), lower1, 'p'), lower2, 't') |
                             AndIs(dollar, lower1, 'd') | AndIs(dollar, lower1, 's') |
                             AndIs(dollar, lower1, 'c') | AndIs(dollar, lower1, 'l');
  const __mmask64 mark = dollar | Is(lower, '#');
  const __mmask64 conditional = AndIs(mark, lowerBefore, ' ') | AndIs(mark, rawBefore, '\t') |
                                AndIs(mark, rawBefore, '\r') | AndIs(mark, rawBefore, '\n');
  const uint64_t lineEnds = Is(raw, '\r') | (Is(raw, '\n') & ~Is(rawBefore, '\r'));
  BlockMasks masks{
      lineEnds,      0,
      defaults,      conditional,
      Is(raw, '\n'), Is(lower, 's') | Is(lower, 'f') | Is(lower, 'c') | Is(lower, 't')};
  const EndPrefixes prefixes = EndPrefixesAt(bytes, lower, lower1, lower2);
  const uint64_t quotes = Is(raw, '"');
  const uint64_t joinable = quotes & (prefixes.e << 1 | prefixes.en << 2 | prefixes.end << 3 |
                                      prefixes.endBlank << 4 | joinableNext);
  joinableNext = JoinableAtStart(prefixes);
  // Worked out in every block: a branch on "end" would go either way often.
  const __m512i lower4 = LowerAt(bytes + 4);
  const uint64_t word =
      AndIs(prefixes.endBlank, lower4, 's') | AndIs(prefixes.endBlank, lower4, 'f');
  masks.endStarts = EndStartsOf(word, joinable, quotes, lineEnds, carry);
  return masks;
}

[[gnu::target("avx512f,avx512bw,popcnt")]] void BlocksByAvx512(const char* bytes, size_t count,
                                                               BlockMasks* masks,
                                                               QuoteCarry& carry) {
  if (count == 0) return;
  // The four bytes before the first block, as the last four of a block
  // before it.
  const char* before = bytes - kBefore;
  const EndPrefixes starts =
      EndPrefixesAt(before, LowerAt(before), LowerAt(before + 1), LowerAt(before + 2));
  constexpr int kShift = 64 - static_cast<int>(kBefore);
  uint64_t joinableNext = JoinableAtStart(
      {starts.e << kShift, starts.en << kShift, starts.end << kShift, starts.endBlank << kShift});
  QuoteCarry quotes = carry;
  for (size_t k = 0; k < count; ++k, bytes += kMaskBlock) {
    masks[k] = BlockByAvx512(bytes, quotes, joinableNext);
  }
  carry = quotes;
}
#endif

using BlocksWay = void (*)(const char* bytes, size_t count, BlockMasks* masks, QuoteCarry& carry);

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
      return ProcessorHas(ProcessorFeature::kAvx2);
#else
      return false;
#endif
    case VectorWidth::kAvx512:
#if defined(BASTIDY_WIDE_VECTORS)
      return ProcessorHas(ProcessorFeature::kAvx512);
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
                       BlockMasks* masks) {
  const BlocksWay way = WayOf(width);
  QuoteCarry carry;
  // The blocks whose four bytes before and after lie in the text are looked
  // at in place; the others (at most one at the start and two at the end)
  // in a zero-padded copy: a zero byte is no line end and takes part in no
  // end text.
  const size_t size = text.size();
  size_t k = 0;
  for (; k < count && start + k * kMaskBlock < kBefore; ++k) {
    const size_t at = start + k * kMaskBlock;
    char padded[kBefore + kMaskBlock + kAfter] = {};
    const size_t from = at < kBefore ? 0 : at - kBefore;
    const size_t copied = std::min(size, at + kMaskBlock + kAfter) - from;
    std::memcpy(padded + kBefore - (at - from), text.data() + from, copied);
    way(padded + kBefore, 1, masks + k, carry);
  }
  const size_t first = start + k * kMaskBlock;
  if (k < count && size >= first + kMaskBlock + kAfter) {
    const size_t inPlace =
        std::min(count - k, (size - first - kMaskBlock - kAfter) / kMaskBlock + 1);
    way(text.data() + first, inPlace, masks + k, carry);
    k += inPlace;
  }
  for (; k < count; ++k) {
    const size_t at = start + k * kMaskBlock;
    char padded[kBefore + kMaskBlock + kAfter] = {};
    std::memcpy(padded, text.data() + at - kBefore, size - (at - kBefore));
    way(padded + kBefore, 1, masks + k, carry);
  }
}

void MasksOfBlocks(std::string_view text, size_t start, size_t count, BlockMasks* masks) {
  static const VectorWidth widest = WidestVectorWidth();
  MasksOfBlocksWith(widest, text, start, count, masks);
}

}  // namespace bastidy
