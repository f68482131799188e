// The order in which procedures are written: ascending sort keys, compared
// with a-z folded to A-Z, by a Shell sort with halving gaps.
//
// The Shell sort is not stable, and equal keys (header lines that differ
// only in letter case or keyword) come out in the order this exact method
// leaves them, so it is kept as it is rather than replaced by std::sort.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "organizer/scan.h"

namespace bastidy {

enum class Order { kBefore, kEqual, kAfter };

Order KeyOrder(std::string_view a, std::string_view b);

// Sorts sortKeys and carries headerLines along (both the same length).
void SortProcedures(std::vector<std::string>& sortKeys, std::vector<Procedure>& headerLines);

}  // namespace bastidy
