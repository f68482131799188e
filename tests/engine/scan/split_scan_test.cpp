// The scan split across threads finds what the walk of every line in order
// finds, field for field, and stops with the same error: with chunks as
// small as one line, and chunk edges everywhere, on hand-made texts and
// on generated ones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/scan/internal/block_masks.h"
#include "engine/scan/internal/scan_walk.h"
#include "engine/scan/scan.h"
#include "tests/engine/scan/scan_outcome.h"
#include "tests/engine/scan/source_maker.h"
#include "tests/support/organizer_test_support.h"

namespace bastidy {
namespace {

using testing::ScanOutcome;
using testing::ScratchDir;
using testing::SourceMaker;
using testing::WriteFile;

// The splits tried on every text: chunks from one byte (one line each)
// to a few hundred, on two to eight threads.
std::vector<ScanSplit> SmallSplits(size_t textSize) {
  std::vector<ScanSplit> splits;
  for (size_t bytes : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{8}, size_t{13},
                       size_t{64}, size_t{100}, size_t{333}, textSize / 2 + 1}) {
    splits.push_back({bytes % 3 == 0 ? 8 : 2 + static_cast<int>(bytes % 5), bytes});
  }
  return splits;
}

// The walk of every line in order, which feeds the finder each line.
const ScanSplit kEveryLine{1, 0, true};

// The split scans, and the one in order that feeds only the lines that may
// matter, against the walk of every line on one text; `splits` as given, or
// SmallSplits when empty.
void ExpectSplitScansAgree(const std::string& bytes, std::vector<ScanSplit> splits = {}) {
  ScratchDir dir;
  const std::string name = dir.Path("s.bas");
  WriteFile(name, bytes);
  if (splits.empty()) splits = SmallSplits(bytes.size());
  splits.push_back(ScanSplit{});
  const std::string inOrder = ScanOutcome(name, false, kEveryLine);
  for (const ScanSplit& split : splits) {
    ASSERT_EQ(ScanOutcome(name, false, split), inOrder)
        << split.threads << " threads, chunks of " << split.chunkBytes << " bytes, text "
        << ::testing::PrintToString(bytes);
  }
}

const std::string kLongLine(kMaxLineLength, 'x');

// Texts that put each kind of line the split must hand on at a chunk
// edge, in DOS and Unix files.
const std::vector<std::string> kTrickyTexts = {
    "SUB A\r\nEND SUB\r\n",
    "X\r\nSUB B\r\n  x = 1\r\nEND SUB\r\nFUNCTION A\r\nEND FUNCTION\r\nY\r\n",
    "SUB A\rEND SUB\rSUB B\r\nEND SUB",
    "SUB A\r\n\r\r\nx\n\ny\rEND SUB\r\n",
    "SUB A\r\nx\ry\rEND SUB\r\nz\rSUB B\r\nw\rEND SUB\r\n",
    "SUB A\nEND SUB\nfunction f\nx\nend function\n",
    "SUB A\nEND SUB\nSUB B\nx",
    "SUB A\r\nPRINT \"END SUB\"\r\nx = 1 ' END SUB\r\nEND SUB\r\n",
    "SUB A\r\nen\"x\"d sub\r\nEND IF\r\nx: end function\r\n",
    "SUB A\r\nEND SUB\r\n\x1ASUB B\r\n",
    "SUB A\r\nEND \x1ASUB\r\n",
    // End marks before the first line end, in a byte-order mark's place,
    // right after a CR, and in an LF file with a CR later.
    "\x1A\r\nSUB A\r\n",
    "SUB A\x1A\r\nEND SUB\r\n",
    "\xEF\xBB\x1A\r\nSUB A\r\nEND SUB\r\n",
    "\xEF\xBB\xBF\x1A\r\n",
    "SUB A\r\nEND SUB\r\x1A\nSUB B\r\n",
    "SUB A\nEND SUB\r\n\x1A",
    "SUB A\nEND SUB\n\x1A\r\n",
    "SUB A\r\nFUNCTION = 5\r\nSUB B\r\nEND FUNCTION\r\nEND SUB\r\n",
    "SUB A: END SUB\r\nSUB B: x\rEND SUB\r\nFUNCTION F: F = 1: END FUNCTION",
    "\xEF\xBB\xBFSUB B\r\nEND SUB\r\nSUB A\r\nEND SUB\r\n",
    "\xEF\xBB\xBF\r\n",
    // Conditional blocks: kept procedures, a block never closed, a closing
    // line with no block open, blocks inside a body.
    "$IF WIN THEN\r\nSUB K\r\nEND SUB\r\n$END IF\r\nSUB A\r\nEND SUB\r\n",
    "#IFDEF X\r\n#IF 1\r\nSUB K\r\nEND SUB\r\n#ENDIF\r\n#ELSE\r\nSUB L\r\nEND SUB\r\n#ENDIF\r\n",
    "$ENDIF\r\nSUB A\r\n$IF X THEN\r\nEND SUB\r\nSUB B\r\nEND SUB\r\n",
    "SUB A\r\nEND SUB\r\n  $if x = 1 then\r\nx\r\n",
    "#ifndef G\nSUB A\nEND SUB\n",
    // Default types in the main section, in moved and in kept procedures.
    "DEFINT A-Z\r\nSUB B\r\nDEFSTR S\r\nEND SUB\r\n'$DYNAMIC\r\nSUB A\r\nEND SUB\r\n",
    "DEFLNG L\r\n$IF X THEN\r\nSUB K\r\nEND SUB\r\n$END IF\r\nDEFINT A-Z\r\nSUB A\r\nEND SUB\r\n",
    "CLS: DEFINT A-Z\r\nSUB A\r\n_DEFINE B AS LONG\r\nEND SUB\r\nREM $STATIC\r\n",
    // Errors: no end line, a line too long (before and after another
    // error's line), a line of exactly the longest length.
    "X\r\n\r\nSUB Open\r\nx = 1\r\n",
    "SUB A\r\nEND SUB\r\nfunction f\r\n' END FUNCTION\r\n",
    "SUB A\r\n" + kLongLine + "x\r\nEND SUB\r\n",
    "SUB A\r\nx\r\n" + kLongLine + "x\r\n" + kLongLine + "yy\r\n",
    "$IF X THEN\r\n" + kLongLine + "x",
    "SUB A\r\n" + kLongLine + "\r\nEND SUB\r\n",
    "SUB A\n" + kLongLine + "\nEND SUB\n",
    "x\r\n" + kLongLine + "\n\r\n",
    // An error in a Unix file that a CR further on makes void, and one
    // past the end mark.
    "SUB A\n" + kLongLine + "x\nEND SUB\nq\rz\n",
    "SUB A\nEND SUB\n\x1A" + kLongLine + "x\n",
    // A block kept in a Unix file that is none once a CR makes it a DOS one.
    "x\n$IF X THEN\nSUB K\nEND SUB\n$END IF\n\r\nSUB A\r\nEND SUB\r\n",
    "FUNCTION F\r\n",
    "\r\n\r\n",
    "\n",
    "\r",
    "",
};

TEST(SplitScanTest, AgreesWithTheScanInOrderOnTrickyTexts) {
  for (const std::string& text : kTrickyTexts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    ExpectSplitScansAgree(text);
  }
}

// Every chunk size up to a little more than the text: each line start,
// and so each CR LF pair and the bytes either side of it, comes to lie at
// a chunk's start or end.
TEST(SplitScanTest, AgreesWithChunkEdgesAtEveryByte) {
  const std::string texts[] = {
      "X\r\nSUB B\r\n  x = 1\r\nEND SUB\r\n\r\nFUNCTION A\r\nEND FUNCTION\r\nY\r\n",
      "SUB A\r\n\r\r\nx\n\ny\rEND SUB\r\nSUB Z: END SUB\rq",
      "DEFINT A-Z\nSUB B\n$IF X THEN\nEND SUB\n#IF 1\nSUB K\nEND SUB\n#ENDIF\nSUB A\nx",
      "SUB B\r\nEND SUB\r\nSUB A\r\nEND SUB\r\n\x1ASUB C\r\nx\r\n\x1A\r\n",
      "SUB B\r\nEND SUB\r\nSUB A\r\n\x1A\nEND SUB\r\n",
  };
  for (const std::string& text : texts) {
    std::vector<ScanSplit> splits;
    for (size_t bytes = 1; bytes <= text.size() + 2; ++bytes) {
      splits.push_back({2, bytes});
      splits.push_back({5, bytes});
    }
    ExpectSplitScansAgree(text, splits);
  }
}

// The masks see 64 bytes at a time: a padding line of every length before
// the text, and lines longer than a block, bring each byte of it to every
// place in a block, the ends of lines that go on into the next block
// among them.
TEST(SplitScanTest, AgreesWithEveryPlaceInABlock) {
  const std::string wide(70, 'w');
  const std::string texts[] = {
      "SUB A\r\nx" + wide + "\ry\r\n" + wide + "\r\nEND SUB\r\nFUNCTION F: END FUNCTION\rq\r\n",
      "SUB A\r\n  x = \"" + wide + "\" ' END SUB\r\n" + wide + " DEFINT A-Z\r\n  en\"" + wide +
          "\"d sub\r\n" + wide + ": END SUB\r\nSUB B\r\n  $IF X\r\nEND SUB\r\n",
      "DEFINT A-Z\n" + wide + "\nSUB B\n" + wide +
          " #IF 1\nEND SUB\n#IF 1\nSUB K\nEND SUB\n#ENDIF\n",
  };
  for (const std::string& text : texts) {
    for (size_t pad = 0; pad <= 2 * kMaskBlock + 3; ++pad) {
      const std::string lineEnd = text.find('\r') == std::string::npos ? "\n" : "\r\n";
      ExpectSplitScansAgree(std::string(pad, 'p') + lineEnd + text, {{2, 64}, {3, 150}});
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(SplitScanTest, AgreesWithTheScanInOrderOnGeneratedSources) {
  int withProcedures = 0;
  int failing = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const std::string text = SourceMaker(seed).Make();
    ScratchDir dir;
    WriteFile(dir.Path("s.bas"), text);
    const std::string inOrder = ScanOutcome(dir.Path("s.bas"), false, kEveryLine);
    withProcedures += inOrder.find("\nprocedure ") != std::string::npos;
    failing += inOrder.starts_with("error ");
    ExpectSplitScansAgree(text);
    if (::testing::Test::HasFatalFailure()) return;
  }
  // The sources must hold both kinds often enough to matter.
  EXPECT_GT(withProcedures, 100);
  EXPECT_GT(failing, 20) << failing;
  EXPECT_GT(withProcedures, 100) << withProcedures;
}

// Keeping comments follows runs of lines of every kind, so that scan stays
// in order whatever split is asked for; it still agrees with itself.
TEST(SplitScanTest, KeepingCommentsScansInOrderWhateverTheSplit) {
  const std::string text =
      "' about B\r\n' more\r\nSUB B\r\nEND SUB\r\nx\r\n' about A\r\nSUB A\r\nEND SUB\r\n";
  ScratchDir dir;
  WriteFile(dir.Path("s.bas"), text);
  const std::string inOrder = ScanOutcome(dir.Path("s.bas"), true, ScanSplit{});
  EXPECT_NE(inOrder.find(" comment 19 "), std::string::npos) << inOrder;
  EXPECT_EQ(ScanOutcome(dir.Path("s.bas"), true, ScanSplit{4, 1}), inOrder);
}

TEST(SplitForTest, SplitsOnlyTextsLargeEnoughAndNoWiderThanTheBudget) {
  EXPECT_EQ(SplitFor(0, 16).threads, 1);
  EXPECT_EQ(SplitFor(100000, 16).threads, 1);
  const ScanSplit large = SplitFor(size_t{64} << 20, 16);
  EXPECT_GT(large.threads, 1);
  EXPECT_LE(large.threads, 16);
  // More chunks than threads, so that those started first take over
  // the work of one that starts late.
  ASSERT_GT(large.chunkBytes, 0u);
  EXPECT_GE((size_t{64} << 20) / large.chunkBytes, 2 * static_cast<size_t>(large.threads));
  EXPECT_EQ(SplitFor(size_t{64} << 20, 3).threads, 3);
  EXPECT_EQ(SplitFor(size_t{64} << 20, 1).threads, 1);
  EXPECT_EQ(SplitFor(size_t{64} << 20, 0).threads, 1);
}

}  // namespace
}  // namespace bastidy
