// Whether organizing would change what the other top-to-bottom statements
// give a procedure (OPTION BASE, $CHECKING, $LET, $SEGMENT), or the order
// in which READ meets the DATA statements.
//
// Each refusal (error 13) says what would change, naming the statement and
// its line, and the procedure it would reach differently or the DATA that
// would be read out of order.
#pragma once

#include <vector>

#include "engine/scan/scan.h"

namespace bastidy {

// `headerLines`: the scan's procedures in the order they will be written.
// Raises the refusal for the first procedure left in place, then the first
// moved one in that order, whose settings at its header line would differ
// ($LET only where the body holds a conditional line); returns when none
// would.
void CheckSettingReach(const SourceScan& scan, const std::vector<Procedure>& headerLines);

// Raises the refusal when the organized text would hold the DATA lines in
// another order, naming the first one that would be read out of order.
void CheckDataOrder(const SourceScan& scan, const std::vector<Procedure>& headerLines);

}  // namespace bastidy
