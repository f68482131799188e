// The rules of the scan as a state machine over the lines of a text, met in
// file order: which line opens a procedure, which one closes it, how deep
// conditional blocks are open, which default-type statements stand where.
//
// What the machine asks of a line depends on the line alone, not on the
// state: whether it is a header line, whether its code ends a procedure,
// whether it is a conditional line, and so on. It asks through a facts
// object, so that the one-thread scan can answer each question when it is
// asked (LineFacts, line_walk.h), and a scan split across threads can
// answer them ahead, for every line, and later feed only the lines whose
// answers matter (split_scan.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rules/conditional_lines.h"
#include "engine/rules/settings.h"
#include "engine/rules/type_defaults.h"
#include "engine/scan/scan.h"

namespace bastidy {

// A line the scan stops at, with what it would say of it: what a walk
// that goes on past such lines (the outline) is told instead.
struct StoppingLine {
  enum class Kind : uint8_t { kLineTooLong, kMissingEnd, kUnclosedBlock };
  Kind kind = Kind::kLineTooLong;
  int64_t line = 0;
  std::string_view text;  // the line, a view into the scan's text
  // "line 4 is longer than 32750 bytes"; for the others the explanation
  // after its "line N: ": "SUB without END SUB", "$IF without $END IF",
  // "DECLARE LIBRARY without END DECLARE".
  std::string message;
};

class ProcedureFinder {
 public:
  // With `stops`, each line the scan would stop at is added there and the
  // walk goes on as if it were fine; Finish then adds the procedure left
  // open, the conditional block and the declaration block never closed.
  ProcedureFinder(SourceScan& scan, bool keepComments, std::vector<StoppingLine>* stops = nullptr)
      : scan_(scan), keepComments_(keepComments), stops_(stops) {}

  // Line `number` (from 1) of the text, from `start` to `end` (its line end
  // excluded), the next line starting at `next`. Without comments kept, a
  // line whose answers are all false (or kNone) and that is not too long
  // may be left out: it changes nothing but the counts, as long as it has a
  // line end, or another line that has none was fed after the last line
  // with a true answer. With comments kept every line counts.
  template <class Facts>
  [[gnu::always_inline]] inline void Line(int64_t number, size_t start, size_t end, size_t next,
                                          const Facts& facts) {
    lineNumber_ = number;
    const size_t length = end - start;
    const std::string_view line(scan_.text.data() + start, length);
    if (length > kMaxLineLength) LineTooLong(line);
    // Every line keeps its own line end; only a last line without one is
    // given the file's.
    const bool ownLineEnd = next > end;
    if (openSince_ == 0) {
      // No line of a library declaration block is a header line.
      if (declarationSince_ != 0 || !facts.IsHeader(line)) {
        if (const ConditionalLine kind = facts.Conditional(line); kind != ConditionalLine::kNone) {
          ConditionalLineSeen(kind, line, start, next);
        }
        if (keepComments_) CommentLineSeen(facts.IsComment(line), start, ownLineEnd);
        if (facts.MayDefault()) StatementsSeen(line, nullptr, true);
        return;
      }
      OpenProcedure(line, start, ownLineEnd, facts.LeadBefore(scan_.text, start, scan_.lineEnd));
      if (facts.MayDefault()) StatementsSeen(line, owner_, false);
      if (facts.HeaderEnds(line)) CloseProcedure(next);
      return;
    }
    // A last line without a line end is rewritten.
    if (!ownLineEnd) verbatim_ = false;
    if (facts.MayDefault()) StatementsSeen(line, owner_, false);
    if (!bodyConditional_ && facts.Conditional(line) != ConditionalLine::kNone) {
      bodyConditional_ = true;
      settings_.ConditionalBody(owner_);
    }
    if (facts.Ends(line)) CloseProcedure(next);
  }

  // After the last line; `lineCount` is the number of non-empty lines.
  // Raises 62 for a procedure without its end line, and refuses (62) a
  // conditional block or a library declaration block that is never
  // closed; with `stops`, adds each of them there instead.
  void Finish(int64_t lineCount);

  // A procedure is open after the last line fed.
  bool InsideProcedure() const { return openSince_ != 0; }

 private:
  [[gnu::cold]] void LineTooLong(std::string_view line);
  // Raises (or refuses with) the error of a line the scan stops at, or
  // adds it to stops_.
  void Stop(StoppingLine::Kind kind, int64_t number, std::string_view line, std::string message);
  void ConditionalLineSeen(ConditionalLine kind, std::string_view line, size_t start, size_t next);
  // A line outside every procedure may belong to the comment block of a
  // procedure below.
  void CommentLineSeen(bool comment, size_t start, bool ownLineEnd);
  // `lead` is what the text holds before the header line (LeadBefore).
  void OpenProcedure(std::string_view line, size_t start, bool ownLineEnd, uint8_t lead);
  void CloseProcedure(size_t next);
  // A line that may hold a default-type or setting statement, DATA or (in
  // the main section) a declaration line.
  void StatementsSeen(std::string_view line, const char* owner, bool mainSection);

  static constexpr size_t kNoRun = static_cast<size_t>(-1);

  SourceScan& scan_;
  const bool keepComments_;
  std::vector<StoppingLine>* const stops_;
  int64_t lineNumber_ = 0;
  int64_t openSince_ = 0;  // line number of the open procedure's header, 0 outside
  std::string_view openHeader_;
  size_t openStart_ = 0;
  bool moved_ = false;           // the open procedure is one to move
  const char* owner_ = nullptr;  // its header line, for the statements inside it
  bool verbatim_ = true;
  // The run of comment lines just before the current line, when keeping
  // comments.
  size_t commentStart_ = kNoRun;
  bool commentVerbatim_ = true;
  // The conditional blocks open outside procedures, and the outermost one.
  int64_t depth_ = 0;
  int64_t blockSince_ = 0;
  size_t blockStart_ = 0;
  std::string_view blockOpening_;
  bool blockHoldsProcedure_ = false;
  TypeDefaultsRecorder defaults_;
  SettingsRecorder settings_;
  bool bodyConditional_ = false;  // the open procedure's body holds a conditional line
  // The library declaration block open outside procedures: the line number
  // of its opening line, 0 when none is.
  int64_t declarationSince_ = 0;
  std::string_view declarationOpening_;
};

}  // namespace bastidy
