// The scan of a large text shared among threads.
//
// The text is cut into chunks at line starts. The threads walk whole
// chunks and note, for each, how many lines and non-empty lines it has,
// and the few lines whose meaning depends on the state the scan is in when
// it meets them: header lines, lines whose code ends a procedure,
// conditional lines, lines that may hold a default-type statement, lines
// that are too long, and the last line when it has no line end.
// Each such line carries the answers LineFacts gives for it. One short pass
// then feeds the notable lines to the ProcedureFinder in file order, with
// their line numbers in the file: every other line changes nothing but the
// counts, so the result, or the error, is the one the walk of every line in
// order gives.
//
// The comment blocks kept with procedures follow runs of lines of every
// kind, so a scan that keeps comments walks the whole text on one thread.
#pragma once

#include "engine/scan/internal/scan_walk.h"

namespace bastidy {

// Finds the procedures of scan.text, comments not kept, on up to
// split.threads threads. With `textUnsure`, scan.text may still run past
// the file's end mark: each chunk looks for an end mark, and scan.text
// is cut at the first.
void FindProceduresSplit(SourceScan& scan, const ScanSplit& split, bool textUnsure);

}  // namespace bastidy
