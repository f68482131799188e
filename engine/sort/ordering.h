// The order in which procedures are written: ascending sort keys, compared
// with a-z folded to A-Z, as a Shell sort with halving gaps leaves them.
//
// That Shell sort is not stable: equal keys (header lines that differ only in
// letter case or keyword) come out in the order this exact method gives. One
// ordinary sort ranks the keys; with no equal keys at all it already is the
// result, and otherwise the Shell sort's passes are replayed on the ranks,
// each as the stable sort of its chains that it amounts to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scan/scan.h"

namespace bastidy {

enum class Order { kBefore, kEqual, kAfter };

// Compares two sort keys. It lower-cases as it compares, so a key may also
// be given in the header line's own letter case.
Order KeyOrder(std::string_view a, std::string_view b);

// The order the sort gives the keys: entry p is the index of the key that
// comes p-th. It holds every key, so it states the order plainly; the job
// uses the forms below, which read each key from its header line in place.
std::vector<uint32_t> OrderOfKeys(const std::vector<std::string>& sortKeys);

// The procedures in the order of their sort keys, as a copy; `procedures`
// keep their order. `sortKeyHeads`, when not empty, holds each one's
// SortKeyHeadOf, so that the header lines, scattered through the source,
// are seldom read.
std::vector<Procedure> SortedProcedures(const std::vector<Procedure>& procedures,
                                        const std::vector<SortKeyHead>& sortKeyHeads = {});

// Whether procedures already stand in the order SortedProcedures gives,
// which then would only copy them: no key is greater than the next.
// `sortKeyHeads` as for SortedProcedures.
bool InSortedOrder(const std::vector<Procedure>& procedures,
                   const std::vector<SortKeyHead>& sortKeyHeads = {});

// The head of a header line's sort key. `readable` is how many bytes from
// the line's start may be read, at least the line's length.
SortKeyHead SortKeyHeadOf(std::string_view headerLine, size_t readable);

}  // namespace bastidy
