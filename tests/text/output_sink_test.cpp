#include "text/output_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bastidy {
namespace {

struct CompareCase {
  std::string name;
  std::string expected;
  std::vector<std::string> pieces;
  uint64_t matching;
};

class ComparingSinkTest : public ::testing::TestWithParam<CompareCase> {};

// How far the written pieces agree with the expected text, wherever the
// first difference falls; bytes past the expected text's end never match.
TEST_P(ComparingSinkTest, CountsTheBytesThatAgreeUpToTheFirstDifference) {
  const CompareCase& c = GetParam();
  ComparingSink sink(c.expected);
  uint64_t written = 0;
  for (size_t k = 0; k < c.pieces.size(); ++k) {
    if (k % 2 == 0) {
      sink.Write(c.pieces[k]);
    } else {
      sink.WriteBorrowed(c.pieces[k]);
    }
    written += c.pieces[k].size();
  }
  sink.Flush();
  EXPECT_EQ(sink.BytesWritten(), written);
  EXPECT_EQ(sink.MatchingBytes(), c.matching);
  EXPECT_EQ(sink.StillMatching(), c.matching == written);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ComparingSinkTest,
    ::testing::Values(CompareCase{"Same", "AB\r\nCD\r\n", {"AB", "\r\n", "CD\r\n"}, 8},
                      CompareCase{"DiffersInSecondPiece", "AB\r\nCD\r\n", {"AB", "\r\nCX"}, 5},
                      CompareCase{"LaterPiecesCountNoMore", "ABCDEF", {"AX", "CDEF"}, 1},
                      CompareCase{"LongerThanExpected", "AB", {"AB", "C"}, 2},
                      CompareCase{"ShorterThanExpected", "ABC", {"AB"}, 2},
                      CompareCase{"NothingExpected", "", {"A"}, 0}),
    [](const auto& info) { return info.param.name; });

// A piece borrowed from the very place it is compared with agrees without
// being read.
TEST(ComparingSinkTest, APieceOfTheExpectedTextItselfAgrees) {
  const std::string text = "SUB A\r\nEND SUB\r\n";
  ComparingSink sink(text);
  sink.WriteBorrowed(std::string_view(text).substr(0, 7));
  sink.WriteBorrowed(std::string_view(text).substr(7));
  EXPECT_EQ(sink.MatchingBytes(), text.size());
  EXPECT_TRUE(sink.StillMatching());
}

}  // namespace
}  // namespace bastidy
