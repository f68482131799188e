// The two writing passes: first the main section (every line outside the
// procedures), then every procedure in the sorted order, each preceded by an
// empty line and, when asked for, by DividerLine.
//
// Both passes take the procedures' places from the scan and go straight to
// them in the mapped source, so each source byte is read once more, whatever
// the number of procedures. A procedure whose lines all have a line end is
// copied as one block (with the empty line and divider before it, when the
// source holds those bytes right before it); one that ends the text
// without a line end is rewritten line by line. What the source holds right before each
// procedure comes from the scan (Procedure::leadBefore), so neither pass
// reads it again.
//
// Each pass asks `shouldAbandon` once per line it reads, and once per
// procedure it copies as a block; the interactive job passes one that polls
// the keyboard for Esc. When it says yes, the pass abandons its sink (a work
// file is closed and deleted) and returns kCancelled; telling the user
// "Cancelled - Changes NOT Saved!" is the caller's part.
//
// The passes write to an OutputSink and know nothing of where it goes
// (job_output.h picks it): each line is its bytes, then its line end.
#pragma once

#include <functional>
#include <vector>

#include "engine/scan/scan.h"
#include "text/output_sink.h"
#include "text/text_file.h"

namespace bastidy {

enum class PassResult { kDone, kCancelled };

// Called once per line read; an empty function never abandons.
using ShouldAbandon = std::function<bool()>;

// How the text written so far ends, as far as the next pass must know:
// whether in a line that ends in a lone CR (an empty line ending in a lone
// LF cannot follow such a line, as the two line ends would read as one
// CR LF), and whether in an empty line.
struct WrittenEnd {
  bool loneCr = false;
  // Nothing is written yet, or the last line written is empty: the next
  // procedure then goes without an empty line of its own.
  bool blank = false;
};

// Lines outside the procedures in their order, after the byte-order mark
// when the source has one. Divider lines are dropped, and so are the empty
// lines that follow a procedure before anything else is written
// (JustSkipped); a conditional block that holds procedures is copied as it
// stands. `procedures` are in file order, as the scan lists them. Every line
// keeps its own line end; a last line without one gets the file's, and an
// empty line that would follow a lone CR with a lone LF is dropped. `end`,
// when given, is set to how the written text ends.
PassResult WriteMainSection(const SourceScan& source, const std::vector<Procedure>& procedures,
                            OutputSink& work, const ShouldAbandon& shouldAbandon = {},
                            WrittenEnd* end = nullptr);

// Each of `procedures` in turn, from its own header line to its end
// line, then the source's tail (its end mark and what follows it). `after`
// is how the main section written before ends: the empty line before a
// procedure that follows a lone CR ends in CR LF where the file's line end
// is a lone LF.
PassResult WriteProcedures(const SourceScan& source, const std::vector<Procedure>& procedures,
                           bool useDividers, OutputSink& work,
                           const ShouldAbandon& shouldAbandon = {}, WrittenEnd after = {});

// Drops what was written: a work file is closed and deleted.
void AbandonWrite(OutputSink& work);

}  // namespace bastidy
