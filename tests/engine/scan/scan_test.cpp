/*
 * Checks the source scan in two ways: against expected values on small hand-made texts, and
 * against a plain reading of the same bytes one line at a time. For the second, FastScan and
 * LineByLineScan each turn a text into a ScanOutcome, holding either the counts and places found
 * or the error, and the two must be equal. The texts are shifted across block edges or put
 * together at random from pieces. Two last tests cover the sort keys taken from header lines and
 * the wording of the summary.
 */
#include "engine/scan/scan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/rules/line_rules.h"
#include "tests/support/organizer_test_support.h"
#include "tests/support/sort_reference.h"
#include "text/errors.h"
#include "text/text_file.h"

namespace bastidy {
namespace {

using testing::ScratchDir;
using testing::Text;
using testing::WriteFile;

// The scratch directory is destroyed on return while callers go on reading the scan's text and
// views, so the scan must keep its text alive by itself. Errors of the scan pass through to the
// caller.
SourceScan ScanText(const std::string& bytes) {
  ScratchDir dir;
  WriteFile(dir.Path("s.bas"), bytes);
  return ScanSource(dir.Path("s.bas"));
}

struct CountCase {
  // Becomes the last part of the test's name, so it must be unique in the suite and made of
  // letters, digits and underscores.
  std::string name;
  std::string bytes;
  int64_t lines;
  int64_t procedures;
};

class ScanCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(ScanCountTest, CountsNonEmptyLinesAndTopLevelProcedures) {
  SourceScan scan = ScanText(GetParam().bytes);
  // A line counts once it holds a single byte, even a space or tab: " \r\n\t\r\n\r\n" has two such
  // lines and an empty third, so 2 is expected.
  EXPECT_EQ(scan.lineCount, GetParam().lines);
  EXPECT_EQ(scan.procedureCount, GetParam().procedures);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ScanCountTest,
    ::testing::Values(
        CountCase{"OnlyEmptyLines", "\r\n\r\n\r\n", 0, 0},
        CountCase{"BlankLinesCount", " \r\n\t\r\n\r\n", 2, 0},
        CountCase{"HeaderCountsAsLine", Text({"SUB A", "END SUB"}), 2, 1},
        CountCase{"LastLineWithoutEnd", "SUB A\r\nEND SUB", 2, 1},
        CountCase{"TwoEmptyLastLines", "X\r\n\r\n", 1, 0},
        CountCase{"AfterCtrlZNotRead", "X\r\n\x1ASUB A\r\n", 1, 0},
        CountCase{"EqualHeadersBothCount", Text({"SUB A", "END SUB", "SUB A", "END SUB"}), 4, 2},
        // A header line inside a body belongs to that body.
        CountCase{"HeaderLineInsideBody",
                  Text({"FUNCTION F", "FUNCTION = 5", "x = 1", "END FUNCTION"}), 4, 1},
        // A header line whose code ends the procedure is a procedure of one line.
        CountCase{"OneLineProcedure", Text({"SUB B: BEEP: END SUB", "SUB A", "END SUB"}), 3, 2},
        CountCase{"EndTextBeforeAColonEndsNothing", Text({"SUB A ' END SUB", "x", "END SUB"}), 3,
                  1},
        CountCase{"UnixFile", "SUB B\nEND SUB\nSUB A\nEND SUB\n", 4, 2}),
    [](const auto& info) { return info.param.name; });

TEST(ScanSourceTest, RecordsWhereEachProcedureLies) {
  std::string text = Text({"X", "SUB B", "body", "END SUB", "", "FUNCTION A", "END FUNCTION"});
  SourceScan scan = ScanText(text);
  // An assertion that stops the test, since the lines below index both entries.
  ASSERT_EQ(scan.procedures.size(), 2u);
  const Procedure& b = scan.procedures[0];
  const Procedure& a = scan.procedures[1];
  EXPECT_EQ(b.HeaderLine(), "SUB B");
  EXPECT_EQ(b.lines, "SUB B\r\nbody\r\nEND SUB\r\n");
  // The offset is the three bytes of "X\r\n". The procedure's view takes in the line end of END
  // SUB but not the empty line after it.
  EXPECT_EQ(b.lines.data() - scan.text.data(), 3);
  EXPECT_EQ(a.HeaderLine(), "FUNCTION A");
  EXPECT_EQ(a.lines, "FUNCTION A\r\nEND FUNCTION\r\n");
}

TEST(ScanSourceTest, MarksProceduresWhoseBytesNeedRewriting) {
  struct Case {
    std::string text;
    bool verbatim;
  };
  // Every line keeps its own line end, so only a last line without one
  // needs rewriting.
  for (const Case& c :
       {Case{"SUB A\r\nx\ny\r\nEND SUB\r\n", true}, Case{"SUB A\rEND SUB\r\n", true},
        Case{"SUB A\r\nEND SUB", false}, Case{"SUB A\r\nx\rEND SUB\n", true},
        Case{"SUB A\nEND SUB\n", true}, Case{"SUB A\nEND SUB", false},
        // Only the procedure's own line ends count.
        Case{"X\rSUB A\r\nEND SUB\r\nY", true}}) {
    SourceScan scan = ScanText(c.text);
    ASSERT_EQ(scan.procedures.size(), 1u);
    EXPECT_EQ(scan.procedures[0].verbatim, c.verbatim) << ::testing::PrintToString(c.text);
  }
}

TEST(ScanSourceTest, ProcedureWithoutEndIs62WithItsLine) {
  struct Case {
    std::string text;
    std::string explanation;
  };
  for (const Case& c : {Case{Text({"X", "", "SUB Open", "x = 1"}), "line 3: SUB without END SUB"},
                        Case{Text({"SUB A", "END SUB", "function f", "' END FUNCTION"}),
                             "line 3: FUNCTION without END FUNCTION"}}) {
    try {
      ScanText(c.text);
      // Reached only if nothing was thrown. FAIL records the failure and returns, so the handler
      // below does not see it.
      FAIL() << c.text;
    } catch (const BasicError& error) {
      EXPECT_EQ(error.Number(), kReadPastEnd);
      EXPECT_EQ(error.Explanation(), c.explanation);
    }
  }
}

// What a scan finds, or the error it stops with.
struct ScanOutcome {
  int64_t lines = 0;
  int64_t procedures = 0;
  // Each procedure's offset, length, header length and verbatim flag.
  std::vector<std::tuple<size_t, size_t, uint32_t, bool>> found;
  // Zero means the scan finished. Otherwise the counts and the list above stay zero and empty on
  // both sides of a comparison.
  int error = 0;
  std::string explanation;
  // Compares every member, so a field added here must be filled by both FastScan and
  // LineByLineScan.
  bool operator==(const ScanOutcome&) const = default;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of ScanOutcome.
// A verbatim procedure of 22 bytes at offset 3 with a five-byte header prints as "[3+22 h5 v]".
void PrintTo(const ScanOutcome& o, std::ostream* out) {
  *out << o.lines << " lines, " << o.procedures << " procedures, error " << o.error << " "
       << o.explanation;
  for (const auto& [offset, length, header, verbatim] : o.found) {
    *out << " [" << offset << "+" << length << " h" << header << (verbatim ? " v]" : "]");
  }
}

ScanOutcome FastScan(const std::string& bytes) {
  ScanOutcome outcome;
  try {
    // Throws before any field is filled, so an error leaves the rest of the outcome at its
    // defaults.
    SourceScan scan = ScanText(bytes);
    outcome.lines = scan.lineCount;
    outcome.procedures = scan.procedureCount;
    for (const Procedure& p : scan.procedures) {
      outcome.found.emplace_back(p.lines.data() - scan.text.data(), p.lines.size(), p.headerLength,
                                 p.verbatim);
    }
  } catch (const BasicError& error) {
    outcome.error = error.Number();
    outcome.explanation = error.Explanation();
  }
  return outcome;
}

// The same rules read one line at a time with the line reader's cursor.
ScanOutcome LineByLineScan(const std::string& bytes) {
  ScanOutcome outcome;
  try {
    const std::string_view text = TextBeforeEndMark(bytes);
    LineCursor cursor(text);
    // Line numbers start at 1, which leaves 0 in openSince to mean that no procedure is open.
    int64_t lineNumber = 0, openSince = 0;
    size_t openStart = 0;
    bool verbatim = true;
    while (!cursor.AtEnd()) {
      // Taken before the read, which moves the cursor past the line.
      const size_t lineStart = cursor.Offset();
      const std::string_view line = cursor.ReadLineView();
      ++lineNumber;
      if (!line.empty()) ++outcome.lines;
      if (openSince == 0) {
        // Headers are looked for only while nothing is open, so a header-like line inside a body
        // stays part of that body.
        if (!IsHeaderLine(line)) continue;
        openSince = lineNumber;
        openStart = lineStart;
        // The length 0 and the flag are placeholders until the end line is found.
        outcome.found.emplace_back(lineStart, 0, static_cast<uint32_t>(line.size()), true);
        verbatim = true;
      }
      // Each line keeps its own line end; a last line without one is
      // given the file's.
      if (cursor.LastLineEnd().empty()) verbatim = false;
      // The header line has a test of its own, because it may also end the procedure, as "SUB B:
      // BEEP: END SUB" does. Later lines are tested as plain end lines.
      if (openSince == lineNumber ? HeaderEndsProcedure(line) : IsProcedureEnd(line)) {
        // The cursor now stands behind the end line's own line end, so that is part of the length:
        // 16 for "SUB A\r\nEND SUB\r\n" at offset 0.
        std::get<1>(outcome.found.back()) = cursor.Offset() - openStart;
        std::get<3>(outcome.found.back()) = verbatim;
        openSince = 0;
      }
    }
    if (openSince != 0) {
      // Setting bit 0x20 turns an ASCII capital into its small letter, 'S' (0x53) into 's' (0x73),
      // so the header's first byte picks the wording in either case.
      const bool sub = (text[openStart] | 0x20) == 's';
      RaiseError(kReadPastEnd, "line " + std::to_string(openSince) + ": " +
                                   (sub ? "SUB without END SUB" : "FUNCTION without END FUNCTION"));
    }
    outcome.procedures = static_cast<int64_t>(outcome.found.size());
  } catch (const BasicError& error) {
    // Drops what was gathered before the error. FastScan reports nothing but the error in that
    // case, and leftovers here would make the two differ.
    outcome = ScanOutcome{};
    outcome.error = error.Number();
    outcome.explanation = error.Explanation();
  }
  return outcome;
}

// The scan finds line ends 64 bytes at a time, so each text is also tried
// shifted by every amount up to two blocks, which moves its CRs, CR LF
// pairs, quotes and end texts across the block edges.
TEST(ScanSourceTest, AgreesWithALineByLineReadingOnTrickyTexts) {
  // The longest line allowed; the texts that add an "x" to it go one byte over.
  const std::string longLine(kMaxLineLength, 'x');
  const std::string texts[] = {
      "SUB A\r\nEND SUB\r\n",
      "SUB A\rEND SUB\rSUB B\r\nEND SUB",
      "SUB A\r\n\r\r\nx\n\ny\rEND SUB\r\n",
      "SUB A\nEND SUB\nfunction f\nx\nend function\n",
      "SUB A\nEND SUB\nSUB B\nx",
      "SUB A\r\nPRINT \"END SUB\"\r\nx = 1 ' END SUB\r\nx rem END SUB\r\nEND SUB\r\n",
      "SUB A\r\nen\"x\"d sub\r\nEND IF\r\nx: end function\r\n",
      "SUB A\r\nEND SUB\r\n\x1ASUB B\r\n",
      "SUB A\r\nEND \x1ASUB\r\n",
      "SUB A\nEND SUB\r\x1A",
      "SUB A\r\nFUNCTION = 5\r\nSUB B\r\nEND FUNCTION\r\nEND SUB\r\n",
      "sub a\r\nend  sub\r\nend\tsub\r\nEND SUB\r\n",
      "SUB\tA\r\nSUBA\r\n Sub A\r\nFunction F\r\nEnd Function",
      "SUB A\r\n" + longLine + "\r\nEND SUB\r\n",
      // Quotes on both sides of the edge between two runs of blocks.
      "SUB A\r\nx = \"" + std::string(4090, 'q') + "\" : END SUB\r\n",
      "SUB A\r\n" + longLine + "x\r\nEND SUB\r\n",
      "SUB A\n" + longLine + "\nEND SUB\n",
      "SUB A\n" + longLine + "x",
      "x\r\n" + longLine + "\n\r\n",
      longLine + "xy",
      "SUB A\r\nx",
      "SUB A: END SUB\r\nSUB B: x\rEND SUB\r\nFUNCTION F: F = 1: END FUNCTION",
      "FUNCTION F\r\n",
      "\r\n\r\n",
      "\n",
      "\r",
  };
  for (const std::string& text : texts) {
    for (size_t shift = 0; shift <= 2 * 64; ++shift) {
      // Here the padding is a line of its own, so the text's first line is still read as it
      // stands.
      const std::string bytes = std::string(shift, ' ') + "\r\n" + text;
      ASSERT_EQ(FastScan(bytes), LineByLineScan(bytes)) << ::testing::PrintToString(bytes);
      // Here the padding runs into the text's first line, so from shift 1 on that line is a
      // different one.
      const std::string unshifted = std::string(shift, 'y') + text;
      ASSERT_EQ(FastScan(unshifted), LineByLineScan(unshifted))
          << ::testing::PrintToString(unshifted);
    }
  }
}

// Texts made of random pieces, line ends and procedure lines among them.
TEST(ScanSourceTest, AgreesWithALineByLineReadingOnRandomTexts) {
  const std::string pieces[] = {"SUB A", "function F", "END SUB", "end function", "\r", "\n",
                                "\r\n", "\"", " end sub", "'", "rem ", "x", "END IF", "\x1A",
                                "end s", "        ",
                                // Pieces that removing quoted text joins into an end line.
                                "e\"", "En\"", "end\"\"", "nd \"x\"sub", "d sub"};
  constexpr size_t kPieces = sizeof(pieces) / sizeof(pieces[0]);
  // A fixed seed and unsigned arithmetic, which wraps without error, give the same texts on each
  // run.
  unsigned seed = 2024;
  int withProcedures = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    // Texts have 0 to 96 pieces; round 0 tries the empty one.
    for (int n = round % 97; n > 0; --n) {
      seed = seed * 1103515245u + 12345u;
      // The low bits of such a generator repeat after short periods, so the choice is made from
      // the higher ones.
      bytes += pieces[(seed >> 16) % kPieces];
    }
    const ScanOutcome expected = LineByLineScan(bytes);
    // An outcome with an error has procedures at 0, so this counts only texts that were read to
    // the end.
    if (expected.procedures > 0) ++withProcedures;
    ASSERT_EQ(FastScan(bytes), expected) << ::testing::PrintToString(bytes);
  }
  // The pieces must make texts with whole procedures often enough to matter.
  EXPECT_GT(withProcedures, 100);
}

TEST(DeriveSortKeysTest, KeysFollowTheHeaderLines) {
  // The numbers are the header lengths and must match the texts: 11 bytes for "SUB Foo (x)", 13
  // for "FUNCTION Bar%".
  std::vector<Procedure> procedures{{"SUB Foo (x)", 11, true}, {"FUNCTION Bar%", 13, true}};
  // Keys lose the leading keyword and are in small letters, but stay in the order given: "foo (x)"
  // remains ahead of "bar%".
  EXPECT_EQ(DeriveSortKeys(procedures), (std::vector<std::string>{"foo (x)", "bar%"}));
}

TEST(SummaryTextTest, GivesSignPositionAndFullDigits) {
  // A count of lines that is not negative has a space where the minus would stand; the procedure
  // count has none.
  EXPECT_EQ(SummaryText(120, 7), " 120 lines and 7 Subs/Functions Found.");
  EXPECT_EQ(SummaryText(0, 0), " 0 lines and 0 Subs/Functions Found.");
  EXPECT_EQ(SummaryText(-3, 40000), "-3 lines and 40000 Subs/Functions Found.");
  // 5000000000 does not fit in 32 bits, so a narrower type on the way would show here.
  EXPECT_EQ(SummaryText(5000000000, 70000), " 5000000000 lines and 70000 Subs/Functions Found.");
}

}  // namespace
}  // namespace bastidy
