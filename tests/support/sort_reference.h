// The sort in the plainest forms, which the tests hold the job's against:
// with every sort key held in a list beside the procedures, and in place.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/rules/line_rules.h"
#include "engine/scan/scan.h"
#include "engine/sort/ordering.h"

namespace bastidy {

// Entry k is SortKeyOf(procedures[k].HeaderLine()): the list of sort keys
// the job never holds.
inline std::vector<std::string> DeriveSortKeys(const std::vector<Procedure>& procedures) {
  std::vector<std::string> sortKeys;
  sortKeys.reserve(procedures.size());
  for (const Procedure& procedure : procedures) {
    sortKeys.push_back(SortKeyOf(procedure.HeaderLine()));
  }
  return sortKeys;
}

// items[p] becomes the old items[order[p]].
template <class T>
void Rearrange(std::vector<T>& items, const std::vector<uint32_t>& order) {
  std::vector<T> arranged;
  arranged.reserve(items.size());
  for (uint32_t from : order) arranged.push_back(std::move(items[from]));
  items = std::move(arranged);
}

// Sorts sortKeys and carries procedures along (both the same length).
inline void SortProcedures(std::vector<std::string>& sortKeys, std::vector<Procedure>& procedures) {
  const std::vector<uint32_t> order = OrderOfKeys(sortKeys);
  Rearrange(sortKeys, order);
  Rearrange(procedures, order);
}

// The same order, each key read from its header line in place.
inline void SortProcedures(std::vector<Procedure>& procedures) {
  procedures = SortedProcedures(procedures);
}

}  // namespace bastidy
