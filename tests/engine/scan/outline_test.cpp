// The outline: procedures in file order with kind, name, lines and whether
// they stay in place, and the problems that stop organizing, found past
// the point where the scan stops.
#include "engine/scan/outline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scan/scan.h"
#include "tests/support/organizer_test_support.h"

namespace bastidy {
namespace {

using testing::ScratchDir;
using testing::Text;
using testing::WriteFile;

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

// The outline and the scan agree on which procedures move and how many stay.
TEST(OutlineTest, AgreesWithTheScan) {
  const std::vector<std::string> sources = {
      Text({"DECLARE SUB B", "SUB B", "END SUB", "FUNCTION A", "FUNCTION = 5", "END FUNCTION"}),
      Text({"#IF 1", "SUB In", "END SUB", "#ENDIF", "SUB Out: END SUB", "sub lower", "end sub"}),
      Text({"SUB x", "  $IF A THEN", "END SUB", "SUB y", "END SUB"}, "\n"),
      Text({"PRINT", "Sub  spaced (a)", "End Sub", "function f", "end function"}),
  };
  for (const std::string& source : sources) {
    ScratchDir dir;
    WriteFile(dir.Path("in.bas"), source);
    SourceScan scan = ScanSource(dir.Path("in.bas"));
    const SourceOutline outline = OutlineOf(source);
    std::vector<std::string> moved;
    int64_t kept = 0;
    for (const OutlineProcedure& p : outline.procedures) {
      if (p.kept) {
        ++kept;
      } else {
        moved.push_back(source.substr(p.start, p.headerEnd - p.start));
      }
    }
    std::vector<std::string> scanned;
    for (const Procedure& p : scan.procedures) scanned.emplace_back(p.HeaderLine());
    EXPECT_EQ(moved, scanned) << source;
    EXPECT_EQ(kept, scan.keptProcedureCount) << source;
    EXPECT_TRUE(outline.problems.empty()) << source;
  }
}

}  // namespace
}  // namespace bastidy
