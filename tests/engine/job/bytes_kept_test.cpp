// Organizing only reorders lines: every line keeps its bytes and its own
// line end (CR LF, CR or LF), and the end mark with whatever follows it
// comes back after the organized text. Only the empty lines and divider
// lines that the writer adds or drops differ, and those it adds end in the
// file's most common line end, as does a last line that had none.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/rules/line_rules.h"
#include "engine/scan/scan.h"
#include "tests/support/organizer_test_support.h"
#include "text/errors.h"
#include "text/text_file.h"

namespace bastidy {
namespace {

using testing::Organize;
using testing::Outcome;

// A line with its line end, as the reader splits a text.
using EndedLine = std::pair<std::string, std::string>;

struct Parts {
  std::vector<EndedLine> lines;
  std::string tail;  // the end mark and what follows it
};

Parts PartsOf(std::string_view bytes) {
  if (bytes.starts_with(ByteOrderMark)) bytes.remove_prefix(ByteOrderMark.size());
  const std::string_view text = TextBeforeEndMark(bytes);
  Parts parts;
  parts.tail = std::string(bytes.substr(text.size()));
  LineCursor cursor(text);
  while (!cursor.AtEnd()) {
    const std::string_view line = cursor.ReadLineView();
    parts.lines.emplace_back(std::string(line), std::string(cursor.LastLineEnd()));
  }
  return parts;
}

bool AddedOrDropped(const EndedLine& line) {
  return line.first.empty() || IsDividerLine(line.first);
}

// Checks that `organized` holds the lines of `source`, byte for byte and
// each with its own line end, apart from the empty and divider lines.
void ExpectSameLines(const std::string& source, const std::string& organized) {
  // With nothing to move, the text passes through as it is.
  if (organized == source) return;
  const Parts before = PartsOf(source);
  const Parts after = PartsOf(organized);
  EXPECT_EQ(after.tail, before.tail);
  // The most common line end of the lines that stay: empty and divider
  // lines do not count.
  std::map<std::string, int> endCounts;
  for (const EndedLine& line : before.lines) {
    if (!AddedOrDropped(line) && !line.second.empty()) ++endCounts[line.second];
  }
  std::string fileEnd = "\r\n";
  for (const std::string kind : {"\r", "\n"}) {
    if (endCounts[kind] > endCounts["\r\n"] &&
        endCounts[kind] > endCounts[kind == "\r" ? "\n" : "\r"]) {
      fileEnd = kind;
    }
  }
  std::map<EndedLine, int> kept;
  std::map<std::string, int> emptyEnds;  // line ends of empty and divider lines in the source
  for (EndedLine line : before.lines) {
    if (line.second.empty()) line.second = fileEnd;
    if (AddedOrDropped(line)) {
      ++emptyEnds[line.second];
    } else {
      ++kept[line];
    }
  }
  std::string previousEnd;
  for (const EndedLine& line : after.lines) {
    ASSERT_FALSE(line.second.empty()) << "every written line ends";
    const bool afterLoneCr = std::exchange(previousEnd, line.second) == "\r";
    if (AddedOrDropped(line)) {
      // An added line ends in the file's line end (an empty one in CR LF
      // instead of a lone LF right after a lone CR, which would join it);
      // any other one is the source's own.
      const bool joins = afterLoneCr && line.first.empty() && fileEnd == "\n";
      const std::string added = joins ? "\r\n" : fileEnd;
      if (line.second != added) {
        EXPECT_GE(--emptyEnds[line.second], 0);
      }
    } else {
      EXPECT_GE(--kept[line], 0) << ::testing::PrintToString(line) << " once too often";
    }
  }
  for (const auto& [line, left] : kept) {
    EXPECT_EQ(left, 0) << ::testing::PrintToString(line) << " lost";
  }
}

const std::vector<std::string> kLines{"CLS",
                                      "PRINT 1",
                                      "",
                                      "SUB Alpha",
                                      "SUB Beta (x%)",
                                      "FUNCTION Gamma%",
                                      "FASTPROC F",
                                      "END SUB",
                                      "END FUNCTION",
                                      "END FASTPROC",
                                      "  x = 1",
                                      "' note",
                                      std::string(DividerLine),
                                      "$IF A THEN",
                                      "$END IF",
                                      "DECLARE LIBRARY",
                                      "END DECLARE",
                                      "SUB Zeta: END SUB",
                                      "Ende:",
                                      " "};
const std::vector<std::string> kEnds{"\r\n", "\r\n", "\r", "\n", "\n"};

TEST(BytesKeptTest, GeneratedSourcesKeepEveryLineWithItsLineEnd) {
  std::mt19937 random(25);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  int organized = 0;
  int withTail = 0;
  for (int round = 0; round < 800; ++round) {
    std::string source = pick(6) == 0 ? std::string(ByteOrderMark) : "";
    const int count = pick(30);
    for (int i = 0; i < count; ++i) {
      source += kLines[pick(static_cast<int>(kLines.size()))];
      // The last line now and then without its line end.
      if (i + 1 < count || pick(3) != 0) source += kEnds[pick(static_cast<int>(kEnds.size()))];
    }
    if (pick(4) == 0) {
      source += "\x1A";
      for (int n = pick(8); n > 0; --n) source += static_cast<char>(pick(256));
    }
    for (bool dividers : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(source));
      Outcome outcome = Organize(source, {.useDividers = dividers});
      if (outcome.error != 0) {
        EXPECT_EQ(outcome.text, "");
        continue;
      }
      ++organized;
      withTail += source.find('\x1A') != std::string::npos;
      ExpectSameLines(source, outcome.text);
      // What was organized once passes the check.
      testing::ScratchDir dir;
      testing::WriteFile(dir.Path("o.bas"), outcome.text);
      EXPECT_TRUE(SourceIsOrganized(dir.Path("o.bas"), {.useDividers = dividers}))
          << ::testing::PrintToString(outcome.text);
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(organized, 400);
  EXPECT_GT(withTail, 50);
}

// The hand-made files: each shows one way bytes were changed or lost.
TEST(BytesKeptTest, HandMadeFilesKeepEveryByte) {
  struct Case {
    const char* label;
    std::string source;
    std::string organized;
  };
  const Case cases[] = {
      // Split on every kind of line end, not only on the first one met: the
      // LF lines are lines of their own, and SUB Beta ends.
      {"MixedLineEnds", "CLS\nSUB Beta\r\n  x = 1\nEND SUB\nSUB Alpha\r\nEND SUB\r\n",
       "CLS\n\r\nSUB Alpha\r\nEND SUB\r\n\r\nSUB Beta\r\n  x = 1\nEND SUB\n"},
      // A lone CR stays a lone CR.
      {"LoneCr", "PRINT 1\r\nSUB B\rEND SUB\r\nSUB A\r\nEND SUB\r\n",
       "PRINT 1\r\n\r\nSUB A\r\nEND SUB\r\n\r\nSUB B\rEND SUB\r\n"},
      // The end mark and the bytes after it come back at the end; the line
      // before the mark had no line end and gets the file's.
      {"TrailingEndMark",
       "SUB B\r\nEND SUB\r\nSUB A\r\nEND SUB\r\nEnde:\x1A"
       "garbage\r\n\x1A\x01",
       "Ende:\r\n\r\nSUB A\r\nEND SUB\r\n\r\nSUB B\r\nEND SUB\r\n\x1A"
       "garbage\r\n\x1A\x01"},
      // A lone CR before a procedure, in a file whose line end is LF: the
      // empty line written after it ends in CR LF, as a lone LF would make
      // CR LF of the CR.
      {"LoneCrBeforeAnAddedLine", "X\rSUB B\nEND SUB\rSUB A\nEND SUB\n",
       "X\r\r\nSUB A\nEND SUB\n\nSUB B\nEND SUB\r"},
      // Most lines end in LF: the added empty lines are LFs too.
      {"MostlyLf", "X\r\nSUB B\nEND SUB\nSUB A\nEND SUB",
       "X\r\n\nSUB A\nEND SUB\n\nSUB B\nEND SUB\n"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Organize(c.source);
    EXPECT_EQ(outcome.error, 0) << c.label << ": " << outcome.explanation;
    EXPECT_EQ(outcome.text, c.organized) << c.label;
    ExpectSameLines(c.source, outcome.text);
    // Organizing the result again keeps every byte too.
    Outcome again = Organize(outcome.text);
    ExpectSameLines(outcome.text, again.text);
  }
}

}  // namespace
}  // namespace bastidy
