#include "organizer/ordering.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <numeric>
#include <utility>

#include "organizer/errors.h"
#include "organizer/line_rules.h"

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

// The Shell sort with halving gaps, on entries that hold a key's rank in
// their upper half and the entry's first position in the lower half.
void ShellSortByRank(std::vector<uint64_t>& entries) {
  const size_t n = entries.size();
  for (size_t gap = n / 2; gap > 0; gap /= 2) {
    for (size_t i = 0; i + gap < n; ++i) {
      // Walk the entry back down its gap chain while it is out of order.
      for (size_t j = i; (entries[j] >> 32) > (entries[j + gap] >> 32); j -= gap) {
        std::swap(entries[j], entries[j + gap]);
        if (j < gap) break;
      }
    }
  }
}

// A key's first 16 folded bytes as two big-endian numbers, zero-padded:
// comparing two of them decides as KeyOrder does whenever they differ, and
// only equal ones need the keys themselves, which lie scattered in memory.
struct KeyPrefix {
  uint64_t high = 0;
  uint64_t low = 0;
  auto operator<=>(const KeyPrefix&) const = default;
};

KeyPrefix PrefixOf(std::string_view key) {
  unsigned char folded[16] = {};
  const size_t count = std::min<size_t>(16, key.size());
  for (size_t i = 0; i < count; ++i) folded[i] = kFold[static_cast<unsigned char>(key[i])];
  KeyPrefix prefix;
  for (size_t i = 0; i < 8; ++i) {
    prefix.high = prefix.high << 8 | folded[i];
    prefix.low = prefix.low << 8 | folded[8 + i];
  }
  return prefix;
}

void CheckSortable(size_t n) {
  // Positions and ranks are 32-bit numbers: over four thousand million
  // procedures would need far more memory than that first.
  if (n > UINT32_MAX) RaiseError(kOutOfMemory, "too many procedures to sort");
}

// What the ordinary sort moves: a key's prefix and its first position, side
// by side, so that most comparisons look at nothing else.
struct SortEntry {
  KeyPrefix prefix;
  uint32_t position;
};

// order[p]: the first position of the entry that the Shell sort leaves at p;
// byKey[k] holds PrefixOf(keyAt(k)) and k, and is used up.
template <class KeyAt>
std::vector<uint32_t> ShellSortOrder(std::vector<SortEntry>& byKey, KeyAt keyAt) {
  const size_t n = byKey.size();
  auto order = [&](const SortEntry& a, const SortEntry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? Order::kBefore : Order::kAfter;
    return KeyOrder(keyAt(a.position), keyAt(b.position));
  };
  std::sort(byKey.begin(), byKey.end(),
            [&](const SortEntry& a, const SortEntry& b) { return order(a, b) == Order::kBefore; });

  std::vector<uint32_t> positions(n);
  bool equalKeys = false;
  for (size_t p = 0; p < n; ++p) {
    positions[p] = byKey[p].position;
    if (p > 0 && byKey[p - 1].prefix == byKey[p].prefix &&
        order(byKey[p - 1], byKey[p]) == Order::kEqual) {
      equalKeys = true;
    }
  }
  // Without equal keys there is only one ascending order.
  if (!equalKeys) return positions;

  std::vector<uint64_t> entries(n);
  uint64_t rank = 0;
  for (size_t p = 0; p < n; ++p) {
    if (p > 0 && order(byKey[p - 1], byKey[p]) != Order::kEqual) ++rank;
    entries[byKey[p].position] = rank << 32 | byKey[p].position;
  }
  byKey = {};
  ShellSortByRank(entries);
  for (size_t p = 0; p < n; ++p) positions[p] = static_cast<uint32_t>(entries[p]);
  return positions;
}

// items[p] becomes the old items[order[p]], following the cycles of the
// permutation in place; `order` is used up.
template <class T>
void Rearrange(std::vector<T>& items, std::vector<uint32_t>& order) {
  for (size_t p = 0; p < items.size(); ++p) {
    if (order[p] == p) continue;
    T first = std::move(items[p]);
    size_t q = p;
    while (order[q] != p) {
      size_t next = order[q];
      items[q] = std::move(items[next]);
      order[q] = static_cast<uint32_t>(q);
      q = next;
    }
    items[q] = std::move(first);
    order[q] = static_cast<uint32_t>(q);
  }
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

void SortProcedures(std::vector<std::string>& sortKeys, std::vector<Procedure>& headerLines) {
  CheckSortable(sortKeys.size());
  std::vector<SortEntry> byKey(sortKeys.size());
  for (size_t k = 0; k < sortKeys.size(); ++k) {
    byKey[k] = {PrefixOf(sortKeys[k]), static_cast<uint32_t>(k)};
  }
  std::vector<uint32_t> order =
      ShellSortOrder(byKey, [&](uint32_t k) -> std::string_view { return sortKeys[k]; });
  std::vector<uint32_t> sameOrder = order;
  Rearrange(sortKeys, order);
  Rearrange(headerLines, sameOrder);
}

void SortProcedures(std::vector<Procedure>& headerLines) {
  // Where each key starts in its header line (one byte per procedure
  // instead of a list of keys), and its prefix. The header lines lie far
  // apart in the source, so the next few are fetched while one is looked at.
  constexpr size_t kAhead = 16;
  CheckSortable(headerLines.size());
  std::vector<uint8_t> keyStarts;
  keyStarts.reserve(headerLines.size());
  std::vector<SortEntry> byKey;
  byKey.reserve(headerLines.size());
  for (size_t k = 0; k < headerLines.size(); ++k) {
    if (k + kAhead < headerLines.size()) __builtin_prefetch(headerLines[k + kAhead].lines.data());
    std::string_view header = headerLines[k].HeaderLine();
    std::string_view key = KeyTextOf(header);
    keyStarts.push_back(static_cast<uint8_t>(header.size() - key.size()));
    byKey.push_back({PrefixOf(key), static_cast<uint32_t>(k)});
  }
  std::vector<uint32_t> order = ShellSortOrder(
      byKey, [&](uint32_t k) { return headerLines[k].HeaderLine().substr(keyStarts[k]); });
  keyStarts = {};
  Rearrange(headerLines, order);
}

}  // namespace bastidy
