#include "engine/scan/outline.h"

#include "engine/rules/conditional_lines.h"
#include "engine/rules/line_rules.h"
#include "engine/scan/scan.h"
#include "text/text_file.h"

namespace bastidy {

namespace {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return upper;
}

// The last word of a kind: what its end line names («END FUNCTION» for
// «CALLBACK FUNCTION»).
std::string_view LastWord(std::string_view kind) {
  const size_t blank = kind.rfind(' ');
  return blank == std::string_view::npos ? kind : kind.substr(blank + 1);
}

// «$IF without $END IF» or «#IFDEF without #ENDIF», in the line's own words.
std::string UnclosedBlockText(std::string_view openingLine) {
  std::string_view word = openingLine.substr(openingLine.find_first_not_of(" \t"));
  std::string keyword = UpperCase(word.substr(0, word.find_first_of(" \t")));
  return keyword + " without " + (keyword[0] == '$' ? "$END IF" : "#ENDIF");
}

// The walk's state between lines.
class OutlineWalk {
 public:
  explicit OutlineWalk(SourceOutline& outline) : outline_(outline) {}

  void Line(int64_t number, size_t start, std::string_view line) {
    const size_t end = start + line.size();
    if (line.size() > kMaxLineLength) {
      outline_.problems.push_back(
          {OutlineProblem::Kind::kLineTooLong, number, start, end,
           "line " + std::to_string(number) + " is longer than 32750 bytes"});
    }
    if (open_ < 0) {
      if (IsHeaderLine(line)) {
        Open(number, start, end, line);
        if (HeaderEndsProcedure(line)) Close(number, end);
      } else {
        Conditional(number, start, end, line);
      }
    } else if (IsProcedureEnd(line)) {
      Close(number, end);
    }
    lastEnd_ = end;
  }

  void Finish() {
    if (open_ >= 0) {
      OutlineProcedure& procedure = outline_.procedures[static_cast<size_t>(open_)];
      procedure.end = lastEnd_;
      const std::string_view kind = LastWord(procedure.kind);
      outline_.problems.push_back({OutlineProblem::Kind::kMissingEnd, procedure.headerLine,
                                   procedure.start, procedure.headerEnd,
                                   procedure.kind + " without END " + std::string(kind)});
    }
    if (depth_ > 0) {
      outline_.problems.push_back({OutlineProblem::Kind::kUnclosedBlock, blockLine_, blockStart_,
                                   blockEnd_, UnclosedBlockText(blockOpening_)});
    }
  }

 private:
  void Open(int64_t number, size_t start, size_t end, std::string_view line) {
    OutlineProcedure procedure;
    procedure.headerLine = number;
    procedure.start = start;
    procedure.end = end;
    procedure.headerEnd = end;
    procedure.kind = ProcedureKindOf(line);
    procedure.name = ProcedureNameOf(line);
    procedure.kept = depth_ > 0;
    open_ = static_cast<int64_t>(outline_.procedures.size());
    outline_.procedures.push_back(procedure);
  }

  void Close(int64_t number, size_t end) {
    OutlineProcedure& procedure = outline_.procedures[static_cast<size_t>(open_)];
    procedure.endLine = number;
    procedure.end = end;
    open_ = -1;
  }

  // Conditional lines count only outside procedures; a closing line with no
  // block open is ordinary text.
  void Conditional(int64_t number, size_t start, size_t end, std::string_view line) {
    const ConditionalLine kind = ConditionalLineOf(line);
    if (kind == ConditionalLine::kOpen) {
      if (depth_++ == 0) {
        blockLine_ = number;
        blockStart_ = start;
        blockEnd_ = end;
        blockOpening_ = line;
      }
    } else if (kind == ConditionalLine::kClose && depth_ > 0) {
      --depth_;
    }
  }

  SourceOutline& outline_;
  int64_t open_ = -1;  // the open procedure's entry
  size_t lastEnd_ = 0;
  int64_t depth_ = 0;
  int64_t blockLine_ = 0;
  size_t blockStart_ = 0;
  size_t blockEnd_ = 0;
  std::string_view blockOpening_;
};

}  // namespace

std::string ProcedureKindOf(std::string_view headerLine) {
  if (!IsHeaderLine(headerLine)) return "";
  // The keyword is what stands before the key text and its one blank.
  const std::string_view key = KeyTextOf(headerLine);
  const size_t keywordEnd = static_cast<size_t>(key.data() - headerLine.data()) - 1;
  std::string kind;
  for (char c : UpperCase(headerLine.substr(0, keywordEnd))) {
    if (c == ' ' || c == '\t') {
      if (!kind.empty() && kind.back() != ' ') kind += ' ';
    } else {
      kind += c;
    }
  }
  while (!kind.empty() && kind.back() == ' ') kind.pop_back();
  return kind;
}

std::string_view ProcedureNameOf(std::string_view headerLine) {
  std::string_view key = KeyTextOf(headerLine);
  const size_t first = key.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  key.remove_prefix(first);
  return key.substr(0, key.find_first_of(" \t(:'"));
}

SourceOutline OutlineOf(std::string_view bytes) {
  SourceOutline outline;
  std::string_view text = TextBeforeEndMark(bytes);
  size_t base = 0;
  if (text.starts_with(ByteOrderMark)) base = ByteOrderMark.size();
  const LineEnd ending = LineEndOf(text.substr(base));
  const char endByte = ending == LineEnd::kLf ? '\n' : '\r';
  OutlineWalk walk(outline);
  size_t position = base;
  int64_t number = 0;
  while (position < text.size()) {
    size_t end = text.find(endByte, position);
    if (end == std::string_view::npos) end = text.size();
    outline.lineStarts.push_back(position);
    walk.Line(++number, position, text.substr(position, end - position));
    position = end;
    if (position < text.size()) {
      ++position;
      if (ending == LineEnd::kCrLf && position < text.size() && text[position] == '\n') {
        ++position;
      }
    }
  }
  walk.Finish();
  outline.lineCount = number;
  return outline;
}

}  // namespace bastidy
