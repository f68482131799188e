// Whether organizing would change the default types a procedure sees.
//
// A statement such as DEFSTR A-Z acts on the lines below it. Organizing
// moves the main section's statements above every procedure and puts the
// procedures in another order, so a statement can come to stand above a
// procedure it did not reach before, or no longer above one it did. A source
// where that happens for any procedure is refused (error 13), naming the
// statement, its line and the procedure.
#pragma once

#include <vector>

#include "engine/scan/scan.h"

namespace bastidy {

// `headerLines`: the scan's procedures in the order they will be written.
// Raises the refusal for the first procedure, in that order, whose defaults
// at its header line would differ (a procedure left in place in a
// conditional block first); returns when none would.
void CheckDefaultReach(const SourceScan& scan, const std::vector<Procedure>& headerLines);

}  // namespace bastidy
