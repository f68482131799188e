#include "organizer/ordering.h"

#include <algorithm>
#include <utility>

namespace bastidy {

namespace {

unsigned char Fold(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 32) : byte;
}

}  // namespace

Order KeyOrder(std::string_view a, std::string_view b) {
  size_t shorter = std::min(a.size(), b.size());
  for (size_t i = 0; i < shorter; ++i) {
    unsigned char x = Fold(a[i]);
    unsigned char y = Fold(b[i]);
    if (x != y) return x < y ? Order::kBefore : Order::kAfter;
  }
  if (a.size() == b.size()) return Order::kEqual;
  return a.size() < b.size() ? Order::kBefore : Order::kAfter;
}

void SortProcedures(std::vector<std::string>& sortKeys, std::vector<Procedure>& headerLines) {
  const size_t n = sortKeys.size();
  for (size_t gap = n / 2; gap > 0; gap /= 2) {
    for (size_t i = 0; i + gap < n; ++i) {
      // Walk the entry back down its gap chain while it is out of order.
      for (size_t j = i; KeyOrder(sortKeys[j], sortKeys[j + gap]) == Order::kAfter; j -= gap) {
        std::swap(sortKeys[j], sortKeys[j + gap]);
        std::swap(headerLines[j], headerLines[j + gap]);
        if (j < gap) break;
      }
    }
  }
}

}  // namespace bastidy
