// The outline: procedures in file order with kind, name, lines and whether
// they stay in place, and the problems that stop organizing, found past
// the point where the scan stops.
#include "engine/scan/outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scan/scan.h"
#include "tests/engine/scan/source_maker.h"
#include "tests/support/organizer_test_support.h"
#include "text/errors.h"
#include "text/text_file.h"

namespace bastidy {
namespace {

using testing::Text;

TEST(ProcedureKindTest, KindAndNameComeFromTheHeaderLine) {
  struct Case {
    std::string header, kind, name;
  };
  const std::vector<Case> cases = {
      {"SUB Foo", "SUB", "Foo"},
      {"sub foo (a%, b$)", "SUB", "foo"},
      {"FUNCTION Area# (r#)", "FUNCTION", "Area#"},
      {"Function x(a)", "FUNCTION", "x"},
      {"SUB  main STATIC", "SUB", "main"},
      {"SUB Beep1: BEEP: END SUB", "SUB", "Beep1"},
      {"SUB Quiet ' no parameters", "SUB", "Quiet"},
      {"SUB \tTabbed()", "SUB", "Tabbed"},
      {"SUB ", "SUB", ""},
      {"PRINT 1", "", ""},
      {" SUB Indented", "", ""},
      {"FASTPROC Quick", "FASTPROC", "Quick"},
      {"callback function Dlg (x)", "CALLBACK FUNCTION", "Dlg"},
      {"Thread Function Worker(p)", "THREAD FUNCTION", "Worker"},
      {"CALLBACK  FUNCTION Two", "", ""},
      {"THREAD x", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProcedureKindOf(c.header), c.kind) << c.header;
    if (!c.kind.empty()) {
      EXPECT_EQ(ProcedureNameOf(c.header), c.name) << c.header;
    }
  }
}

struct Listed {
  int64_t header, end;
  std::string kind, name;
  bool kept;
};

std::vector<Listed> ListOf(const SourceOutline& outline) {
  std::vector<Listed> listed;
  for (const OutlineProcedure& p : outline.procedures) {
    listed.push_back({p.headerLine, p.endLine, p.kind, std::string(p.name), p.kept});
  }
  return listed;
}

void ExpectList(const std::string& source, const std::vector<Listed>& expected) {
  const std::vector<Listed> listed = ListOf(OutlineOf(source));
  ASSERT_EQ(listed.size(), expected.size()) << source;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(listed[i].header, expected[i].header) << source << " #" << i;
    EXPECT_EQ(listed[i].end, expected[i].end) << source << " #" << i;
    EXPECT_EQ(listed[i].kind, expected[i].kind) << source << " #" << i;
    EXPECT_EQ(listed[i].name, expected[i].name) << source << " #" << i;
    EXPECT_EQ(listed[i].kept, expected[i].kept) << source << " #" << i;
  }
}

TEST(OutlineTest, ListsProceduresInFileOrder) {
  ExpectList(Text({"PRINT 1", "SUB Zeta ()", "  BEEP ' END SUB comes later", "END SUB", "",
                   "FUNCTION Alpha% (x%)", "  Alpha% = x%", "END FUNCTION"}),
             {{2, 4, "SUB", "Zeta", false}, {6, 8, "FUNCTION", "Alpha%", false}});
  // A header line inside a body stays in that body; a one-line procedure
  // ends where it starts.
  ExpectList(
      Text({"FUNCTION F", "FUNCTION = 5", "END FUNCTION", "SUB One: BEEP: END SUB", "SUB Two",
            "END SUB"}),
      {{1, 3, "FUNCTION", "F", false}, {4, 4, "SUB", "One", false}, {5, 6, "SUB", "Two", false}});
  // Unix line ends; no procedures at all.
  ExpectList(Text({"SUB A", "END SUB"}, "\n"), {{1, 2, "SUB", "A", false}});
  ExpectList(Text({"PRINT 1", "' SUB A"}), {});
}

// Every CR LF, lone CR and lone LF ends a line, wherever it stands.
TEST(OutlineTest, EveryKindOfLineEndEndsALine) {
  ExpectList("SUB B\r\nx\nEND SUB\r\nSUB A\nEND SUB\n",
             {{1, 3, "SUB", "B", false}, {4, 5, "SUB", "A", false}});
  ExpectList("PRINT 1\r\n\r\r\nSUB B\n\nEND SUB\rSUB A: END SUB",
             {{4, 6, "SUB", "B", false}, {7, 7, "SUB", "A", false}});
  const std::string source = "A\rB\nC\r\n\r\rD";
  const SourceOutline outline = OutlineOf(source);
  EXPECT_EQ(outline.lineStarts, (std::vector<size_t>{0, 2, 4, 7, 8, 9}));
  EXPECT_EQ(outline.lineCount, 6);
}

// The other procedure forms end at whatever end line comes first, as SUB
// and FUNCTION do; header lines inside a library declaration block are
// main-section text.
TEST(OutlineTest, FollowsTheProcedureFormsAndDeclarationBlocks) {
  ExpectList(Text({"FASTPROC Quick", "x = 1", "END FASTPROC", "CALLBACK FUNCTION Dlg",
                   "END FUNCTION", "Thread Function Worker (p)", "END SUB",
                   "FASTPROC One: END FASTPROC", "SUB S", "END FASTPROC"}),
             {{1, 3, "FASTPROC", "Quick", false},
              {4, 5, "CALLBACK FUNCTION", "Dlg", false},
              {6, 7, "THREAD FUNCTION", "Worker", false},
              {8, 8, "FASTPROC", "One", false},
              {9, 10, "SUB", "S", false}});
  ExpectList(Text({"DECLARE LIBRARY \"k\"", "SUB Alpha (BYVAL x AS LONG)", "FUNCTION Beta& ()",
                   "END DECLARE", "SUB Zeta", "END SUB", "  declare dynamic library", "FASTPROC F",
                   "CALLBACK FUNCTION C", "  End  Declare", "FUNCTION F", "END FUNCTION"}),
             {{5, 6, "SUB", "Zeta", false}, {11, 12, "FUNCTION", "F", false}});
  // A declaration line inside a body opens nothing; END DECLARE with no
  // block open is ordinary text; a block inside a conditional block.
  ExpectList(Text({"END DECLARE", "SUB A", "DECLARE LIBRARY", "END SUB", "SUB B", "END SUB",
                   "$IF WIN THEN", "DECLARE STATIC LIBRARY", "SUB W", "END DECLARE", "SUB K",
                   "END SUB", "$END IF"}),
             {{2, 4, "SUB", "A", false}, {5, 6, "SUB", "B", false}, {11, 12, "SUB", "K", true}});
}

TEST(OutlineTest, MarksProceduresInsideConditionalBlocks) {
  ExpectList(Text({"$IF WIN THEN", "SUB W", "END SUB", "$ELSE", "SUB L", "END SUB", "$END IF",
                   "SUB After", "$IF X THEN", "END SUB", "#IFDEF Y", "#ENDIF", "SUB Z", "END SUB"}),
             {{2, 3, "SUB", "W", true},
              {5, 6, "SUB", "L", true},
              {8, 10, "SUB", "After", false},
              {13, 14, "SUB", "Z", false}});
  // A closing line with no block open is ordinary text.
  ExpectList(Text({"$END IF", "SUB A", "END SUB"}), {{2, 3, "SUB", "A", false}});
}

TEST(OutlineTest, FindsEveryProblemAndListsWhatItCan) {
  const std::string tooLong(kMaxLineLength + 1, 'x');
  const std::string source =
      Text({"$IF A THEN", "SUB Kept", "END SUB", tooLong, "SUB Open (x)", "  PRINT x", ""});
  const SourceOutline outline = OutlineOf(source);
  ASSERT_EQ(outline.procedures.size(), 2u);
  EXPECT_EQ(outline.procedures[1].endLine, 0);
  EXPECT_EQ(outline.procedures[1].LineCount(outline.lineCount), 3);
  ASSERT_EQ(outline.problems.size(), 3u);
  EXPECT_EQ(outline.problems[0].kind, OutlineProblem::Kind::kLineTooLong);
  EXPECT_EQ(outline.problems[0].line, 4);
  EXPECT_EQ(outline.problems[1].kind, OutlineProblem::Kind::kMissingEnd);
  EXPECT_EQ(outline.problems[1].line, 5);
  EXPECT_EQ(outline.problems[1].text, "SUB without END SUB");
  EXPECT_EQ(
      source.substr(outline.problems[1].start, outline.problems[1].end - outline.problems[1].start),
      "SUB Open (x)");
  EXPECT_EQ(outline.problems[2].kind, OutlineProblem::Kind::kUnclosedBlock);
  EXPECT_EQ(outline.problems[2].line, 1);
  EXPECT_EQ(outline.problems[2].text, "$IF without $END IF");
}

// A library declaration block never closed is a problem at its opening
// line, and hides the header lines below it as the scan does; the other
// forms name their own end lines.
TEST(OutlineTest, FindsUnclosedDeclarationBlocksAndTheFormsMissingEnds) {
  struct Case {
    std::string source;
    std::vector<Listed> listed;
    std::vector<std::pair<int64_t, std::string>> problems;
    std::string firstLine;  // the bytes of the first problem's line
  };
  const std::vector<Case> cases = {
      {"SUB B\r\nEND SUB\nDECLARE DYNAMIC LIBRARY \"x\"\rSUB A\r\nEND SUB\r\n",
       {{1, 2, "SUB", "B", false}},
       {{3, "DECLARE DYNAMIC LIBRARY without END DECLARE"}},
       "DECLARE DYNAMIC LIBRARY \"x\""},
      // Conditional lines count inside a declaration block too.
      {Text({"$IF A THEN", "  10 declare library", "SUB A", "$END IF", "#IF X"}),
       {},
       {{5, "#IF without #ENDIF"}, {2, "DECLARE LIBRARY without END DECLARE"}},
       "#IF X"},
      {Text({"FASTPROC F", "x"}),
       {{1, 0, "FASTPROC", "F", false}},
       {{1, "FASTPROC without END FASTPROC"}},
       "FASTPROC F"},
      {"SUB A\nEND SUB\nCALLBACK FUNCTION Dlg\rx\r",
       {{1, 2, "SUB", "A", false}, {3, 0, "CALLBACK FUNCTION", "Dlg", false}},
       {{3, "CALLBACK FUNCTION without END FUNCTION"}},
       "CALLBACK FUNCTION Dlg"},
  };
  for (const Case& c : cases) {
    ExpectList(c.source, c.listed);
    const SourceOutline outline = OutlineOf(c.source);
    std::vector<std::pair<int64_t, std::string>> problems;
    for (const OutlineProblem& p : outline.problems) problems.emplace_back(p.line, p.text);
    EXPECT_EQ(problems, c.problems) << c.source;
    ASSERT_FALSE(outline.problems.empty()) << c.source;
    const OutlineProblem& first = outline.problems.front();
    EXPECT_EQ(c.source.substr(first.start, first.end - first.start), c.firstLine);
    EXPECT_NE(first.kind, OutlineProblem::Kind::kLineTooLong);
  }
}

TEST(OutlineTest, OffsetsCountFromTheFirstByte) {
  // A byte-order mark is no part of the first line, and the text ends at
  // its 1Ah mark.
  const std::string source = "\xEF\xBB\xBFSUB B\r\nEND SUB\r\n\x1ASUB C\r\nEND SUB\r\n";
  const SourceOutline outline = OutlineOf(source);
  ASSERT_EQ(outline.procedures.size(), 1u);
  const OutlineProcedure& b = outline.procedures[0];
  EXPECT_EQ(b.start, 3u);
  EXPECT_EQ(b.headerEnd, 8u);
  EXPECT_EQ(source.substr(b.start, b.end - b.start), "SUB B\r\nEND SUB");
  EXPECT_EQ(outline.lineCount, 2);
  EXPECT_EQ(outline.lineStarts, (std::vector<size_t>{3, 10}));
}

// What the scan makes of a source, in the outline's terms: the error it
// stops with, or the procedures it moves (each as its offset and length in
// the source, its last line end left off), how many stay in place and how
// many lines are not empty.
std::string ScanView(const std::string& source) {
  try {
    const SourceScan scan = ScanSourceText("in.bas", source);
    const size_t base = scan.byteOrderMark ? ByteOrderMark.size() : 0;
    std::string view;
    for (const Procedure& p : scan.procedures) {
      std::string_view lines = p.lines;
      if (lines.ends_with("\r\n")) {
        lines.remove_suffix(2);
      } else if (lines.ends_with('\r') || lines.ends_with('\n')) {
        lines.remove_suffix(1);
      }
      view += "moved " + std::to_string(base + (lines.data() - scan.text.data())) + "+" +
              std::to_string(lines.size()) + "\n";
    }
    return view + "kept " + std::to_string(scan.keptProcedureCount) + " lines " +
           std::to_string(scan.lineCount) + "\n";
  } catch (const BasicError& error) {
    return "error " + std::to_string(error.Number()) + ": " + error.Explanation() + "\n";
  }
}

// The same from the outline: its first problem, as the scan words the
// error it stops at, or its procedures.
std::string OutlineView(const std::string& source, const SourceOutline& outline) {
  if (!outline.problems.empty()) {
    const OutlineProblem& first = outline.problems.front();
    if (first.kind == OutlineProblem::Kind::kLineTooLong) return "error 15: " + first.text + "\n";
    return "error 62: line " + std::to_string(first.line) + ": " + first.text + "\n";
  }
  std::string view;
  int64_t kept = 0;
  for (const OutlineProcedure& p : outline.procedures) {
    if (p.kept) {
      ++kept;
    } else {
      view += "moved " + std::to_string(p.start) + "+" + std::to_string(p.end - p.start) + "\n";
    }
  }
  int64_t nonEmpty = 0;
  for (size_t start : outline.lineStarts) {
    nonEmpty += start < source.size() && source[start] != '\r' && source[start] != '\n';
  }
  return view + "kept " + std::to_string(kept) + " lines " + std::to_string(nonEmpty) + "\n";
}

// The outline and the scan agree, and the outline's lines are the
// reader's: each line start where the reader's line starts, each
// procedure's header and end line where its bytes are.
void ExpectAgreesWithTheScan(const std::string& source) {
  const SourceOutline outline = OutlineOf(source);
  EXPECT_EQ(OutlineView(source, outline), ScanView(source)) << ::testing::PrintToString(source);
  for (const OutlineProcedure& p : outline.procedures) {
    ASSERT_GE(p.headerLine, 1);
    ASSERT_LE(p.headerLine, outline.lineCount);
    EXPECT_EQ(outline.lineStarts[static_cast<size_t>(p.headerLine - 1)], p.start);
    if (p.endLine != 0) {
      ASSERT_LE(p.endLine, outline.lineCount);
      EXPECT_LE(outline.lineStarts[static_cast<size_t>(p.endLine - 1)], p.end);
      EXPECT_TRUE(p.endLine == outline.lineCount ||
                  outline.lineStarts[static_cast<size_t>(p.endLine)] > p.end);
    }
  }
  const bool longLine = std::any_of(outline.problems.begin(), outline.problems.end(), [](auto& p) {
    return p.kind == OutlineProblem::Kind::kLineTooLong;
  });
  if (longLine) return;  // the reader stops at it
  std::string_view text = TextBeforeEndMark(source);
  const size_t base = text.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
  LineCursor cursor(text.substr(base));
  std::vector<size_t> starts;
  while (!cursor.AtEnd()) {
    starts.push_back(base + cursor.Offset());
    cursor.ReadLineView();
  }
  EXPECT_EQ(outline.lineStarts, starts) << ::testing::PrintToString(source);
  EXPECT_EQ(outline.lineCount, static_cast<int64_t>(starts.size()));
}

// The outline and the scan agree on which procedures move and how many stay.
TEST(OutlineTest, AgreesWithTheScan) {
  const std::string tooLong(kMaxLineLength + 1, 'x');
  const std::vector<std::string> sources = {
      Text({"DECLARE SUB B", "SUB B", "END SUB", "FUNCTION A", "FUNCTION = 5", "END FUNCTION"}),
      Text({"#IF 1", "SUB In", "END SUB", "#ENDIF", "SUB Out: END SUB", "sub lower", "end sub"}),
      Text({"SUB x", "  $IF A THEN", "END SUB", "SUB y", "END SUB"}, "\n"),
      Text({"PRINT", "Sub  spaced (a)", "End Sub", "function f", "end function"}),
      // Every kind of line end ends a line wherever it stands.
      "SUB B\r\nx\nEND SUB\r\nSUB A\nEND SUB\n",
      "SUB B\nEND SUB\r\nSUB A\r\nEND SUB\r\n",
      "SUB B\rEND SUB\rSUB A\r\nx\r\nEND SUB\r\n",
      "PRINT 1\r\n\r\r\nSUB B\n\nEND SUB\rSUB A: END SUB",
      "x\n$IF X THEN\nSUB K\nEND SUB\n$END IF\n\r\nSUB A\r\nEND SUB\r\n",
      "SUB A\r\nx\ry\rEND SUB\r\nz\rSUB B\r\nw\rEND SUB\r\n",
      // Header lines inside a library declaration block are no procedures.
      Text({"DECLARE LIBRARY \"k\"", "SUB Alpha (BYVAL x AS LONG)", "FUNCTION Beta& ()",
            "END DECLARE", "SUB Zeta", "END SUB", "SUB Alpha", "END SUB"}),
      Text({"  declare dynamic library", "FASTPROC F", "CALLBACK FUNCTION Cb", "  End  Declare",
            "FUNCTION F", "END FUNCTION"}),
      Text(
          {"10 DECLARE STATIC LIBRARY", "SUB A", "END DECLARE", "END DECLARE", "SUB B", "END SUB"}),
      "DECLARE CUSTOMTYPE LIBRARY\rSUB A\nEND DECLARE\r\nSUB B\rEND SUB\r",
      // END DECLARE with none open; a declaration line inside a body.
      Text({"END DECLARE", "SUB A", "DECLARE LIBRARY", "END SUB", "SUB B", "END SUB"}),
      // The other procedure forms, and the end lines that end them.
      Text({"FASTPROC Quick", "x = 1", "END FASTPROC", "CALLBACK FUNCTION Dlg", "END FUNCTION",
            "Thread Function Worker (p)", "END SUB", "FASTPROC One: END FASTPROC"}),
      Text({"CALLBACK FUNCTION B", "END FASTPROC", "callback function a", "end function"}, "\n"),
      // Sources the scan refuses: the outline's first problem is its error.
      Text({"DECLARE LIBRARY", "SUB A", "END SUB"}),
      "SUB B\r\nEND SUB\nDECLARE DYNAMIC LIBRARY\rSUB A\r\n",
      Text({"FASTPROC F", "END FUNCTION", "CALLBACK FUNCTION C", "x"}),
      Text({"$IF A THEN", "SUB A", "END SUB", tooLong, "SUB B"}),
      "SUB A\r" + tooLong + "\nEND SUB\r\n",
      "SUB A\n" + std::string(kMaxLineLength, 'x') + "\r\nEND SUB\r\n",
      "SUB A\r\nEND SUB\r\n\x1A" + tooLong,
  };
  for (const std::string& source : sources) ExpectAgreesWithTheScan(source);
}

// Generated sources: every form, declaration blocks with header lines in
// them, conditional blocks, mixed and lone line ends, errors of each kind.
TEST(OutlineTest, AgreesWithTheScanOnGeneratedSources) {
  int refused = 0;
  int withProcedures = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    const std::string source = testing::SourceMaker(seed).Make();
    const std::string view = ScanView(source);
    refused += view.starts_with("error ");
    withProcedures += view.starts_with("moved ");
    ExpectAgreesWithTheScan(source);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(refused, 20);
  EXPECT_GT(withProcedures, 100);
}

}  // namespace
}  // namespace bastidy
