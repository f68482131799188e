#include "engine/sort/ordering.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/rules/line_rules.h"
#include "text/errors.h"

namespace bastidy {

namespace {

// Lower-casing, then a-z folded to A-Z: for a key that is already lower
// case the lower-casing changes nothing.
constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(b);
  for (int b = 'a'; b <= 'z'; ++b) table[b] = static_cast<unsigned char>(b - 32);
  table[0x80] = 0x87;  // Ç as ç
  table[0x8E] = 0x84;  // Ä as ä
  table[0x8F] = 0x86;  // Å as å
  table[0x90] = 0x82;  // É as é
  table[0x99] = 0x94;  // Ö as ö
  table[0x9A] = 0x81;  // Ü as ü
  table[0xA5] = 0xA4;  // Ñ as ñ
  return table;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

constexpr uint64_t kTopBits = 0x8080808080808080;

// Eight bytes of plain ASCII with a-z made A-Z at once: a byte in a-z gets
// its top bit from the first sum but not from the second, and no sum
// carries into the next byte.
uint64_t FoldAscii(uint64_t bytes) {
  const uint64_t fromA = bytes + 0x1F1F1F1F1F1F1F1F;   // 0x80 - 'a'
  const uint64_t pastZ = bytes + 0x0505050505050505;   // 0x80 - ('z' + 1)
  return bytes - (((fromA ^ pastZ) & kTopBits) >> 2);  // 0x80 >> 2 is 'a' - 'A'
}

// A key's first 12 folded bytes as two big-endian numbers, zero-padded:
// comparing two of them decides as KeyOrder does whenever they differ, and
// only equal ones need more of the keys. The same holds for the next 8
// bytes of two keys whose first ones are equal, so those are kept too, and
// the keys themselves, which lie scattered in memory, are seldom read.
struct KeyPrefix {
  uint64_t high = 0;
  uint32_t low = 0;
};

constexpr size_t kPrefixBytes = 12;

KeyPrefix PrefixFromWords(uint64_t first, uint64_t second, size_t count) {
  if (((first | second) & kTopBits) == 0) {
    first = FoldAscii(first);
    second = FoldAscii(second);
  } else {
    unsigned char bytes[16];
    std::memcpy(bytes, &first, 8);
    std::memcpy(bytes + 8, &second, 8);
    for (size_t i = 0; i < count; ++i) bytes[i] = kFold[bytes[i]];
    std::memcpy(&first, bytes, 8);
    std::memcpy(&second, bytes + 8, 8);
  }
  // The words were read with the first byte least significant.
  return {__builtin_bswap64(first), __builtin_bswap32(static_cast<uint32_t>(second))};
}

// `readable` is how many bytes from the key's start may be read, at least
// the key's size: the rest of its procedure's lines, say. With 16 of them
// the bytes are taken in two loads and the ones past the key cleared.
KeyPrefix PrefixOf(std::string_view key, size_t readable) {
  const size_t count = std::min(kPrefixBytes, key.size());
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t first = 0;
    uint64_t second = 0;
    if (readable >= 16) {
      std::memcpy(&first, key.data(), 8);
      std::memcpy(&second, key.data() + 8, 8);
      second &= count > 8 ? (uint64_t{1} << 8 * (count - 8)) - 1 : 0;
      if (count < 8) first &= (uint64_t{1} << 8 * count) - 1;
    } else {
      unsigned char bytes[16] = {};
      std::memcpy(bytes, key.data(), count);
      std::memcpy(&first, bytes, 8);
      std::memcpy(&second, bytes + 8, 8);
    }
    return PrefixFromWords(first, second, count);
  } else {
    KeyPrefix prefix;
    for (size_t i = 0; i < 8; ++i) {
      prefix.high = prefix.high << 8 | (i < count ? kFold[static_cast<unsigned char>(key[i])] : 0);
    }
    for (size_t i = 8; i < kPrefixBytes; ++i) {
      prefix.low = prefix.low << 8 | (i < count ? kFold[static_cast<unsigned char>(key[i])] : 0);
    }
    return prefix;
  }
}

void CheckSortable(size_t n) {
  // Positions and ranks are 32-bit numbers: over four thousand million
  // procedures would need far more memory than that first.
  if (n > UINT32_MAX) RaiseError(kOutOfMemory, "too many procedures to sort");
}

// What the ordinary sort moves: a key's prefix and its first position, side
// by side, so that it compares nothing else.
struct SortEntry {
  uint64_t high;  // the KeyPrefix, unpacked so that an entry takes 16 bytes
  uint32_t low;
  uint32_t position;

  SortEntry() = default;
  SortEntry(KeyPrefix prefix, uint32_t at) : high(prefix.high), low(prefix.low), position(at) {}
  bool SamePrefix(const SortEntry& other) const { return high == other.high && low == other.low; }
};

// The prefix byte `digit` places from its end (0 is the last byte).
unsigned DigitOf(const SortEntry& entry, unsigned digit) {
  return digit < 4 ? (entry.low >> (8 * digit)) & 0xFF : (entry.high >> (8 * (digit - 4))) & 0xFF;
}

// Sorts by prefix, and entries of equal prefixes by first position, as they
// come: one counting pass per byte of the prefix, last byte first, each
// keeping the order of the pass before. A byte that is the same in every
// prefix needs no pass.
void SortByPrefix(std::vector<SortEntry>& entries) {
  const size_t n = entries.size();
  auto ascending = [](const SortEntry& a, const SortEntry& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  };
  // A source that is already organized: in order, and equal prefixes still
  // in the order of their positions.
  if (std::is_sorted(entries.begin(), entries.end(), ascending)) return;

  std::vector<std::array<uint32_t, 256>> counts(kPrefixBytes);
  for (const SortEntry& entry : entries) {
    for (unsigned digit = 0; digit < kPrefixBytes; ++digit) ++counts[digit][DigitOf(entry, digit)];
  }
  std::vector<SortEntry> other(n);
  for (unsigned digit = 0; digit < kPrefixBytes; ++digit) {
    std::array<uint32_t, 256>& count = counts[digit];
    if (count[DigitOf(entries[0], digit)] == n) continue;
    uint32_t start = 0;
    for (uint32_t& c : count) start += std::exchange(c, start);
    for (const SortEntry& entry : entries) other[count[DigitOf(entry, digit)]++] = entry;
    entries.swap(other);
  }
}

// A position's chain for one gap: the remainder of the division, found by
// multiplying by the gap's reciprocal where the compiler has 128-bit
// numbers (a division is many times slower).
class ChainOf {
 public:
  explicit ChainOf(uint32_t gap) : gap_(gap) {
#if defined(__SIZEOF_INT128__)
    reciprocal_ = UINT64_MAX / gap + 1;
#endif
  }
  uint32_t operator()(uint32_t position) const {
#if defined(__SIZEOF_INT128__)
    const uint64_t fraction = reciprocal_ * position;
    return static_cast<uint32_t>((static_cast<unsigned __int128>(fraction) * gap_) >> 64);
#else
    return position % gap_;
#endif
  }

 private:
  uint32_t gap_;
  uint64_t reciprocal_ = 0;
};

// The Shell sort with halving gaps. `entries` are in the order of (rank,
// first position), each with its current position in the upper half and
// its first position in the lower half; `groups` are the ranges of entries
// whose keys are equal. Returns, for each position the sort leaves, the
// first position of the entry there.
//
// A pass with gap g sorts each chain of positions c, c + g, c + 2g, ... by
// insertion, and as that moves an entry only past greater ones, it is a
// stable sort of the chain: the chain's entries, in the order of (rank,
// position), take its positions in turn. So the pass is one walk over the
// entries in that order handing out each chain's next position; only the
// entries of equal keys must then be put back in the order of their new
// positions.
// Puts the entries of each group back in the order of their positions: a
// sort per group where they are few; where they are many, one walk over
// all positions, as each position holds exactly one entry.
class GroupOrder {
 public:
  GroupOrder(size_t n, const std::vector<std::pair<size_t, size_t>>& groups) : groups_(groups) {
    size_t grouped = 0;
    for (auto [first, last] : groups) grouped += last - first;
    if (grouped <= n / 16) return;
    groupOf_.assign(n, kNoGroup);
    for (size_t g = 0; g < groups.size(); ++g) {
      for (size_t i = groups[g].first; i < groups[g].second; ++i) {
        groupOf_[i] = static_cast<uint32_t>(g);
      }
    }
    atPosition_.resize(n);
    sorted_.resize(n);
    fill_.resize(groups.size());
  }

  void Restore(std::vector<uint64_t>& entries) {
    if (groupOf_.empty()) {
      for (auto [first, last] : groups_) {
        std::sort(entries.begin() + static_cast<ptrdiff_t>(first),
                  entries.begin() + static_cast<ptrdiff_t>(last));
      }
      return;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      atPosition_[entries[i] >> 32] = static_cast<uint32_t>(i);
    }
    for (size_t g = 0; g < groups_.size(); ++g) fill_[g] = groups_[g].first;
    for (uint32_t i : atPosition_) {
      if (groupOf_[i] != kNoGroup) sorted_[fill_[groupOf_[i]]++] = entries[i];
    }
    for (auto [first, last] : groups_) {
      std::copy(sorted_.begin() + static_cast<ptrdiff_t>(first),
                sorted_.begin() + static_cast<ptrdiff_t>(last),
                entries.begin() + static_cast<ptrdiff_t>(first));
    }
  }

 private:
  static constexpr uint32_t kNoGroup = UINT32_MAX;

  const std::vector<std::pair<size_t, size_t>>& groups_;
  std::vector<uint32_t> groupOf_;     // per entry, its group
  std::vector<uint32_t> atPosition_;  // per position, the entry there
  std::vector<uint64_t> sorted_;      // the groups' entries in their new order
  std::vector<size_t> fill_;          // per group, where its next entry goes
};

std::vector<uint32_t> ShellSortInRankOrder(std::vector<uint64_t>& entries,
                                           const std::vector<std::pair<size_t, size_t>>& groups) {
  const size_t n = entries.size();
  GroupOrder groupOrder(n, groups);
  std::vector<uint32_t> next;  // per chain, the next position to hand out
  for (size_t gap = n / 2; gap > 0; gap /= 2) {
    next.resize(gap);
    for (size_t chain = 0; chain < gap; ++chain) next[chain] = static_cast<uint32_t>(chain);
    const ChainOf chainOf(static_cast<uint32_t>(gap));
    for (uint64_t& entry : entries) {
      uint32_t& position = next[chainOf(static_cast<uint32_t>(entry >> 32))];
      entry = uint64_t{position} << 32 | static_cast<uint32_t>(entry);
      position += static_cast<uint32_t>(gap);
    }
    groupOrder.Restore(entries);
  }
  std::vector<uint32_t> positions(n);
  for (uint64_t entry : entries) positions[entry >> 32] = static_cast<uint32_t>(entry);
  return positions;
}

// How keys a and b of equal prefixes compare: by the bytes kept beside the
// prefixes, and where those are equal too, by the keys (keyAt) past the
// bytes known to be equal.
template <class KeyAt>
Order OrderPastPrefix(uint64_t furtherA, uint64_t furtherB, KeyAt keyAt, uint32_t a, uint32_t b) {
  if (furtherA != furtherB) return furtherA < furtherB ? Order::kBefore : Order::kAfter;
  const std::string_view keyA = keyAt(a);
  const std::string_view keyB = keyAt(b);
  const size_t known = std::min({kPrefixBytes + 8, keyA.size(), keyB.size()});
  return KeyOrder(keyA.substr(known), keyB.substr(known));
}

// Puts byKey[first, last), a run of equal prefixes, in the order `order`
// gives (equal keys in the order of their first positions), and adds the
// runs of equal keys in it to `groups`. `steps` is room for the run's
// comparisons, each entry against the one before.
template <class Compare>
void OrderRun(std::vector<SortEntry>& byKey, size_t first, size_t last, Compare order,
              std::vector<Order>& steps, std::vector<std::pair<size_t, size_t>>& groups) {
  // Most such runs are of equal keys, already in order.
  auto ordered = [&] {
    steps.clear();
    for (size_t k = first + 1; k < last; ++k) {
      steps.push_back(order(byKey[k - 1], byKey[k]));
      if (steps.back() == Order::kAfter ||
          (steps.back() == Order::kEqual && byKey[k - 1].position > byKey[k].position)) {
        return false;
      }
    }
    return true;
  };
  if (!ordered()) {
    std::sort(
        byKey.begin() + static_cast<ptrdiff_t>(first), byKey.begin() + static_cast<ptrdiff_t>(last),
        [&](const SortEntry& a, const SortEntry& b) {
          const Order result = order(a, b);
          return result == Order::kBefore || (result == Order::kEqual && a.position < b.position);
        });
    ordered();
  }
  for (size_t k = first; k < last;) {
    size_t end = k + 1;
    while (end < last && steps[end - first - 1] == Order::kEqual) ++end;
    if (end - k > 1) groups.emplace_back(k, end);
    k = end;
  }
}

// order[p]: the first position of the entry that the Shell sort leaves at p;
// byKey[k] holds PrefixOf(keyAt(k)) and k, and is used up.
template <class KeyAt>
std::vector<uint32_t> ShellSortOrder(std::vector<SortEntry>& byKey,
                                     const std::vector<uint64_t>& furtherBytes, KeyAt keyAt) {
  const size_t n = byKey.size();
  SortByPrefix(byKey);
  // A run of equal prefixes is put in the order of the keys' further bytes,
  // and where those are equal too, of the whole keys past the bytes known
  // to be equal; equal keys stay in the order of their first positions.
  auto order = [&](const SortEntry& a, const SortEntry& b) {
    return OrderPastPrefix(furtherBytes[a.position], furtherBytes[b.position], keyAt, a.position,
                           b.position);
  };
  std::vector<std::pair<size_t, size_t>> groups;  // runs of equal keys
  std::vector<Order> steps;
  for (size_t first = 0; first < n;) {
    size_t last = first + 1;
    while (last < n && byKey[last].SamePrefix(byKey[first])) ++last;
    if (last - first > 1) OrderRun(byKey, first, last, order, steps, groups);
    first = last;
  }

  std::vector<uint32_t> positions(n);
  // Without equal keys there is only one ascending order; and keys already
  // in it, equal ones side by side, are where the Shell sort leaves them,
  // as it moves an entry only past greater ones.
  bool inPlace = true;
  for (size_t p = 0; p < n && inPlace; ++p) inPlace = byKey[p].position == p;
  if (groups.empty() || inPlace) {
    for (size_t p = 0; p < n; ++p) positions[p] = byKey[p].position;
    return positions;
  }
  std::vector<uint64_t> entries(n);
  for (size_t p = 0; p < n; ++p) {
    entries[p] = uint64_t{byKey[p].position} << 32 | byKey[p].position;
  }
  byKey = {};
  return ShellSortInRankOrder(entries, groups);
}

// The SortKeyHead of a key itself; `readable` as for PrefixOf.
SortKeyHead HeadOfKey(std::string_view key, size_t readable) {
  const KeyPrefix prefix = PrefixOf(key, readable);
  SortKeyHead head{prefix.high, 0, prefix.low};
  if (key.size() > kPrefixBytes) {
    head.further = PrefixOf(key.substr(kPrefixBytes), readable - kPrefixBytes).high;
  }
  return head;
}

// The Shell-sort order of `count` keys, headAt(k) giving the head of key k
// and keyAt(k) the key itself.
template <class HeadAt, class KeyAt>
std::vector<uint32_t> OrderByHeads(size_t count, HeadAt headAt, KeyAt keyAt) {
  CheckSortable(count);
  std::vector<SortEntry> byKey;
  byKey.reserve(count);
  std::vector<uint64_t> furtherBytes(count);
  for (size_t k = 0; k < count; ++k) {
    const SortKeyHead head = headAt(k);
    byKey.push_back({{head.high, head.low}, static_cast<uint32_t>(k)});
    furtherBytes[k] = head.further;
  }
  return ShellSortOrder(byKey, furtherBytes, keyAt);
}

}  // namespace

Order KeyOrder(std::string_view a, std::string_view b) {
  const size_t shorter = std::min(a.size(), b.size());
  for (size_t i = 0; i < shorter; ++i) {
    if (a[i] == b[i]) continue;
    unsigned char x = kFold[static_cast<unsigned char>(a[i])];
    unsigned char y = kFold[static_cast<unsigned char>(b[i])];
    if (x != y) return x < y ? Order::kBefore : Order::kAfter;
  }
  if (a.size() == b.size()) return Order::kEqual;
  return a.size() < b.size() ? Order::kBefore : Order::kAfter;
}

std::vector<uint32_t> OrderOfKeys(const std::vector<std::string>& sortKeys) {
  return OrderByHeads(
      sortKeys.size(), [&](size_t k) { return HeadOfKey(sortKeys[k], sortKeys[k].size()); },
      [&](uint32_t k) -> std::string_view { return sortKeys[k]; });
}

namespace {

// The head of a procedure's key, read from its header line; the
// procedure's own lines go on past the header.
SortKeyHead HeadOfProcedure(const Procedure& procedure) {
  const std::string_view header = procedure.HeaderLine();
  return SortKeyHeadOf(
      header, static_cast<size_t>(procedure.lines.data() + procedure.lines.size() - header.data()));
}

// The key of procedures[k] as the sort compares it.
auto KeysOf(const std::vector<Procedure>& procedures) {
  return [&procedures](uint32_t k) { return KeyTextOf(procedures[k].HeaderLine()); };
}

// The order in which the procedures are written: order[p] is the position
// in procedures of the one written p-th.
std::vector<uint32_t> SortedOrder(const std::vector<Procedure>& procedures,
                                  const std::vector<SortKeyHead>& sortKeyHeads) {
  const auto keyAt = KeysOf(procedures);
  if (sortKeyHeads.size() == procedures.size()) {
    return OrderByHeads(
        sortKeyHeads.size(), [&](size_t k) { return sortKeyHeads[k]; }, keyAt);
  }
  return OrderByHeads(
      procedures.size(),
      [&](size_t k) {
        // The header lines lie far apart in the source, so the next few are
        // fetched while one is looked at.
        constexpr size_t kAhead = 16;
        if (k + kAhead < procedures.size()) {
          // A key may begin late in its first cache line and run on into
          // the next.
          const char* ahead = procedures[k + kAhead].lines.data();
          __builtin_prefetch(ahead);
          __builtin_prefetch(ahead + 24);
        }
        return HeadOfProcedure(procedures[k]);
      },
      keyAt);
}

}  // namespace

SortKeyHead SortKeyHeadOf(std::string_view headerLine, size_t readable) {
  const std::string_view key = KeyTextOf(headerLine);
  return HeadOfKey(key, readable - (headerLine.size() - key.size()));
}

bool InSortedOrder(const std::vector<Procedure>& procedures,
                   const std::vector<SortKeyHead>& sortKeyHeads) {
  if (procedures.empty()) return true;
  const bool headsGiven = sortKeyHeads.size() == procedures.size();
  auto headAt = [&](size_t k) {
    return headsGiven ? sortKeyHeads[k] : HeadOfProcedure(procedures[k]);
  };
  const auto keyAt = KeysOf(procedures);
  SortKeyHead before = headAt(0);
  for (uint32_t k = 1; k < procedures.size(); ++k) {
    const SortKeyHead head = headAt(k);
    // As the sort compares: the prefix, then past it. Equal keys in file
    // order are where it leaves them.
    if (before.high != head.high || before.low != head.low) {
      if (before.high > head.high || (before.high == head.high && before.low > head.low)) {
        return false;
      }
    } else if (OrderPastPrefix(before.further, head.further, keyAt, k - 1, k) == Order::kAfter) {
      return false;
    }
    before = head;
  }
  return true;
}

std::vector<Procedure> SortedProcedures(const std::vector<Procedure>& procedures,
                                        const std::vector<SortKeyHead>& sortKeyHeads) {
  const std::vector<uint32_t> order = SortedOrder(procedures, sortKeyHeads);
  std::vector<Procedure> sorted;
  sorted.reserve(order.size());
  for (uint32_t from : order) sorted.push_back(procedures[from]);
  return sorted;
}

}  // namespace bastidy
