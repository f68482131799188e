/*
 * Holds the state that turns lines into procedures: the open procedure, the outermost conditional
 * block, the declaration block and the run of comment lines just above. A 0 in openSince_, depth_
 * or declarationSince_ means that nothing of that kind is open, and Finish reports whatever is not
 * back at 0. A header outside conditional blocks becomes an entry that CloseProcedure later
 * extends to its end line; one inside is only counted, and its whole block is kept. Problems go
 * through Stop, which records or raises them.
 */
#include "engine/scan/procedure_finder.h"

#include <string>

#include "engine/rules/line_rules.h"
#include "engine/rules/setting_statements.h"
#include "text/errors.h"

namespace bastidy {

namespace {

// "SUB without END SUB", "CALLBACK FUNCTION without END FUNCTION", ...
std::string MissingEndText(std::string_view headerLine) {
  return HeaderKeyword(headerLine) + " without " + std::string(EndTextOf(headerLine));
}

// "$IF without $END IF" or "#IFDEF without #ENDIF", in the line's own words.
std::string UnclosedBlockText(std::string_view openingLine) {
  // The line must hold something other than blanks, or substr throws. «  $if x» gives «$if», then
  // «$IF», and its first character picks the closing words.
  std::string_view word = openingLine.substr(openingLine.find_first_not_of(" \t"));
  std::string keyword(word.substr(0, word.find_first_of(" \t")));
  for (char& c : keyword) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return keyword + " without " + (keyword[0] == '$' ? "$END IF" : "#ENDIF");
}

}  // namespace

// The order of the checks is the order of the recorded problems; without a list, the first one
// found is the only one raised. The count is stored as handed in, and OutlineWalk hands in the
// non-empty lines only. Kept procedures are not part of procedureCount.
void ProcedureFinder::Finish(int64_t lineCount) {
  if (openSince_ != 0) {
    Stop(StoppingLine::Kind::kMissingEnd, openSince_, openHeader_, MissingEndText(openHeader_));
  }
  if (depth_ != 0) {
    Stop(StoppingLine::Kind::kUnclosedBlock, blockSince_, blockOpening_,
         UnclosedBlockText(blockOpening_));
  }
  if (declarationSince_ != 0) {
    Stop(StoppingLine::Kind::kUnclosedBlock, declarationSince_, declarationOpening_,
         DeclarationWordsOf(declarationOpening_) + " without END DECLARE");
  }
  scan_.lineCount = lineCount;
  scan_.procedureCount = static_cast<int64_t>(scan_.procedures.size());
  scan_.typeDefaults = defaults_.Finish();
  scan_.settings = settings_.Finish();
}

void ProcedureFinder::StatementsSeen(std::string_view line, const char* owner, bool mainSection) {
  defaults_.Line(line, lineNumber_, owner);
  settings_.Line(line, lineNumber_, owner);
  if (!mainSection) return;
  const DeclarationLine kind = DeclarationLineOf(line);
  if (kind == DeclarationLine::kOpen && declarationSince_ == 0) {
    declarationSince_ = lineNumber_;
    declarationOpening_ = line;
  } else if (kind == DeclarationLine::kClose) {
    // A closing line with no block open is ordinary text.
    declarationSince_ = 0;
  }
}

void ProcedureFinder::LineTooLong(std::string_view line) {
  Stop(StoppingLine::Kind::kLineTooLong, lineNumber_, line,
       "line " + std::to_string(lineNumber_) + " is longer than 32750 bytes");
}

void ProcedureFinder::Stop(StoppingLine::Kind kind, int64_t number, std::string_view line,
                           std::string message) {
  // With a list the call returns, so callers must leave their state fit for the lines that follow.
  // The recorded message has no line prefix, as the number is stored beside it.
  if (stops_ != nullptr) {
    stops_->push_back({kind, number, line, std::move(message)});
    return;
  }
  // No case has a break: each relies on its call not returning.
  switch (kind) {
    case StoppingLine::Kind::kLineTooLong:
      RaiseError(kStringTooLong, std::move(message));
    case StoppingLine::Kind::kMissingEnd:
      RaiseError(kReadPastEnd, "line " + std::to_string(number) + ": " + message);
    case StoppingLine::Kind::kUnclosedBlock:
      RefuseSource(kReadPastEnd, "line " + std::to_string(number) + ": " + message);
  }
}

void ProcedureFinder::ConditionalLineSeen(ConditionalLine kind, std::string_view line, size_t start,
                                          size_t next) {
  if (kind == ConditionalLine::kOpen) {
    if (depth_ == 0) {
      blockSince_ = lineNumber_;
      blockStart_ = start;
      blockOpening_ = line;
      blockHoldsProcedure_ = false;
    }
    ++depth_;
  } else if (kind == ConditionalLine::kClose && depth_ > 0) {
    // A closing line with no block open is ordinary text.
    if (--depth_ == 0 && blockHoldsProcedure_) {
      scan_.keptBlocks.push_back(scan_.text.substr(blockStart_, next - blockStart_));
    }
  }
}

// Tracks the unbroken run of comment lines that a header may take along. One line of another kind
// drops the run, and one line without ownLineEnd makes the whole run not verbatim.
void ProcedureFinder::CommentLineSeen(bool comment, size_t start, bool ownLineEnd) {
  if (!comment) {
    commentStart_ = kNoRun;
  } else if (commentStart_ == kNoRun) {
    commentStart_ = start;
    commentVerbatim_ = ownLineEnd;
  } else {
    commentVerbatim_ = commentVerbatim_ && ownLineEnd;
  }
}

void ProcedureFinder::OpenProcedure(std::string_view line, size_t start, bool ownLineEnd,
                                    uint8_t lead) {
  openSince_ = lineNumber_;
  openHeader_ = line;
  bodyConditional_ = false;
  if (depth_ > 0) {
    // Left in place with its whole block.
    ++scan_.keptProcedureCount;
    blockHoldsProcedure_ = true;
    moved_ = false;
    owner_ = nullptr;
    defaults_.KeptHeader(line);
    settings_.KeptHeader(line);
    return;
  }
  moved_ = true;
  // The header's address in the text marks which procedure a statement belongs to; a kept
  // procedure has none.
  owner_ = line.data();
  openStart_ = start;
  verbatim_ = ownLineEnd;
  uint32_t commentLength = 0;
  // A comment run at 100 above a header at 160 gives a length of 60 and moves the start to 100. A
  // run too long for 32 bits is left out, and the procedure starts at its header.
  if (commentStart_ != kNoRun && start - commentStart_ <= UINT32_MAX) {
    commentLength = static_cast<uint32_t>(start - commentStart_);
    openStart_ = commentStart_;
    verbatim_ = verbatim_ && commentVerbatim_;
    // The procedure starts at its comment block.
    lead = LeadBefore(scan_.text, openStart_, scan_.lineEnd);
  }
  commentStart_ = kNoRun;
  // For now the entry's text stops at the end of the header line, as the end line is not known
  // yet.
  scan_.procedures.push_back({scan_.text.substr(openStart_, start + line.size() - openStart_),
                              static_cast<uint32_t>(line.size()), verbatim_, lead, commentLength,
                              defaults_.MovedHeader()});
}

void ProcedureFinder::CloseProcedure(size_t next) {
  // A kept procedure has no entry, so back() would be some other procedure's. The verbatim flag is
  // stored again because the value stored at opening covered nothing past the header.
  if (moved_) {
    Procedure& procedure = scan_.procedures.back();
    procedure.lines = scan_.text.substr(openStart_, next - openStart_);
    procedure.verbatim = verbatim_;
  }
  openSince_ = 0;
  owner_ = nullptr;
}

}  // namespace bastidy
