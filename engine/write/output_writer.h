// The two writing passes: first the main section (every line outside the
// procedures), then every procedure in the sorted order, each preceded by an
// empty line and, when asked for, by DividerLine.
//
// Both passes take the procedures' places from the scan and go straight to
// them in the mapped source, so each source byte is read once more, whatever
// the number of procedures. A procedure whose lines all end in the file's own
// line end is copied as one block (with the empty line and divider before
// it, when the source holds those bytes right before it); any other is
// rewritten line by line. What the source holds right before each
// procedure comes from the scan (Procedure::leadBefore), so neither pass
// reads it again.
//
// Each pass asks `shouldAbandon` once per line it reads, and once per
// procedure it copies as a block; the interactive job passes one that polls
// the keyboard for Esc. When it says yes, the pass closes the work file and
// deletes it (AbandonWrite) and returns kCancelled; telling the user
// "Cancelled - Changes NOT Saved!" is the caller's part.
#pragma once

#include <functional>
#include <vector>

#include "engine/scan/scan.h"
#include "text/text_file.h"

namespace bastidy {

enum class PassResult { kDone, kCancelled };

// Called once per line read; an empty function never abandons.
using ShouldAbandon = std::function<bool()>;

// Lines outside the procedures in their order, after the byte-order mark
// when the source has one. Divider lines are dropped, and so are the empty
// lines that follow a procedure before anything else is written
// (JustSkipped); a conditional block that holds procedures is copied as it
// stands. headerLines are in file order, as the scan lists them. When
// `endsBlank` is given, it is set to whether the section's lines are none
// or end in an empty line (what WriteProcedures' `afterBlank` wants).
PassResult WriteMainSection(const SourceScan& source, const std::vector<Procedure>& headerLines,
                            LineWriter& work, const ShouldAbandon& shouldAbandon = {},
                            bool* endsBlank = nullptr);

// Each procedure of headerLines in turn, from its own header line to its end
// line. `afterBlank`: the lines written before are none, or end in an empty
// line; the first procedure then goes without an empty line of its own (its
// divider still comes), so that organizing an organized text changes
// nothing.
PassResult WriteProcedures(const SourceScan& source, const std::vector<Procedure>& headerLines,
                           bool useDividers, LineWriter& work,
                           const ShouldAbandon& shouldAbandon = {}, bool afterBlank = false);

// Closes the work file and deletes it.
void AbandonWrite(LineWriter& work);

}  // namespace bastidy
