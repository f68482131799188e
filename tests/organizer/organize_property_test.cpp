// Properties of organizing, over generated sources: nothing is lost or
// doubled, procedures come out whole and in key order, the main section
// keeps its order, and a re-run changes only the one empty line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "organizer/line_rules.h"
#include "organizer/ordering.h"
#include "organizer/text_compare.h"
#include "tests/organizer/organizer_test_support.h"

namespace bastidy {
namespace {

using Lines = std::vector<std::string>;

struct Split {
  Lines mainSection;          // lines outside procedures, in order
  std::vector<Lines> blocks;  // each procedure, header to end line
};

// A plain reading of the rules, line by line, to check the organizer by.
Split SplitSource(const Lines& lines) {
  Split split;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!IsHeaderLine(lines[i])) {
      split.mainSection.push_back(lines[i]);
      continue;
    }
    Lines block{lines[i]};
    while (!IsProcedureEnd(lines[++i])) block.push_back(lines[i]);
    block.push_back(lines[i]);
    split.blocks.push_back(block);
  }
  return split;
}

Lines Significant(const Lines& lines) {
  Lines kept;
  for (const std::string& line : lines) {
    if (!line.empty() && !IsDividerLine(line)) kept.push_back(line);
  }
  return kept;
}

Lines SplitLines(const std::string& text, const std::string& lineEnd) {
  Lines lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(lineEnd, start);
    lines.push_back(text.substr(start, end - start));
    start = end + lineEnd.size();
  }
  return lines;
}

class SourceGenerator {
 public:
  explicit SourceGenerator(unsigned seed) : random_(seed) {}

  Lines Generate() {
    Lines lines;
    for (int items = Pick(0, 30); items > 0; --items) {
      if (Pick(0, 2) == 0) {
        AddProcedure(lines);
      } else {
        lines.push_back(Pick(kMainLines));
      }
    }
    return lines;
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::string Pick(const Lines& choices) {
    return choices[Pick(0, static_cast<int>(choices.size()) - 1)];
  }

  void AddProcedure(Lines& lines) {
    bool isSub = Pick(0, 1) == 0;
    lines.push_back((isSub ? Pick({"SUB ", "Sub ", "sub "}) : Pick({"FUNCTION ", "Function "})) +
                    Pick(kNames));
    for (int body = Pick(0, 5); body > 0; --body) lines.push_back(Pick(kBodyLines));
    lines.push_back(Pick(isSub ? Lines{"END SUB", "  end sub ' x", "x = 1: END SUB"}
                               : Lines{"END FUNCTION", "End Function"}));
  }

  std::mt19937 random_;
  const Lines kNames{"Alpha", "alpha", "Beta (x%)", "Beta(x%)", "Gamma", "Zeta", "Alpha"};
  const Lines kMainLines{"",
                         "",
                         " ",
                         "CLS",
                         "PRINT 1",
                         "DECLARE SUB Alpha ()",
                         std::string(DividerLine),
                         "' END SUB in a comment",
                         "x = 2"};
  const Lines kBodyLines{"",
                         "  PRINT \"END SUB\"",
                         "FUNCTION = 5",
                         "SUB Inner",
                         std::string(DividerLine),
                         "  x = x + 1",
                         "  REM END FUNCTION",
                         "  y$ = \"a\" + \"b\""};
};

TEST(OrganizePropertyTest, GeneratedSourcesKeepEveryLineAndReRunCleanly) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SourceGenerator generator(seed);
    Lines source = generator.Generate();
    const std::string lineEnd = seed % 3 == 0 ? "\n" : "\r\n";
    const bool dividers = seed % 2 == 0;
    SCOPED_TRACE("seed " + std::to_string(seed));

    Split before = SplitSource(source);
    if (before.blocks.empty()) continue;
    std::string organized = testing::OrganizedTextOf(testing::Text(source, lineEnd), dividers);
    Lines output = SplitLines(organized, lineEnd);
    Split after = SplitSource(output);

    // Procedures come out whole, each once, in key order.
    ASSERT_EQ(after.blocks.size(), before.blocks.size());
    std::vector<Lines> expectedBlocks = before.blocks;
    std::vector<Lines> actualBlocks = after.blocks;
    std::sort(expectedBlocks.begin(), expectedBlocks.end());
    std::sort(actualBlocks.begin(), actualBlocks.end());
    EXPECT_EQ(actualBlocks, expectedBlocks);
    for (size_t i = 0; i + 1 < after.blocks.size(); ++i) {
      EXPECT_NE(KeyOrder(SortKeyOf(after.blocks[i][0]), SortKeyOf(after.blocks[i + 1][0])),
                Order::kAfter);
    }
    // The main section keeps its lines in order, and then comes nothing but
    // procedures, each behind an empty line (and a divider when asked for).
    Lines tail;
    for (const Lines& block : after.blocks) {
      tail.push_back("");
      if (dividers) tail.push_back(std::string(DividerLine));
      tail.insert(tail.end(), block.begin(), block.end());
    }
    ASSERT_GE(output.size(), tail.size());
    const size_t mainLength = output.size() - tail.size();
    EXPECT_EQ(Lines(output.begin() + mainLength, output.end()), tail);
    EXPECT_EQ(Significant(Lines(output.begin(), output.begin() + mainLength)),
              Significant(before.mainSection));

    // Organizing the result again only adds one empty line after the main section.
    std::string again = testing::OrganizedTextOf(organized, dividers);
    Lines rerun = SplitLines(again, lineEnd);
    Lines expectedRerun = output;
    expectedRerun.insert(expectedRerun.begin() + mainLength, "");
    EXPECT_EQ(rerun, expectedRerun);
  }
}

// What --check said before it compared on the fly: the organized text
// written to a file, then compared with the source as a whole.
bool OrganizedByWrittenText(const std::string& source, bool dividers) {
  testing::ScratchDir dir;
  testing::WriteFile(dir.Path("in.bas"), source);
  const int fd = ::open(dir.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const OrganizedText organized =
      WriteOrganizedText(dir.Path("in.bas"), {dividers, true}, fd, "out");
  ::close(fd);
  return IsOrganized(source, testing::ReadFile(dir.Path("out")), organized.mainSectionBytes,
                     organized.lineEnd);
}

bool OrganizedOnTheFly(const std::string& source, bool dividers) {
  testing::ScratchDir dir;
  testing::WriteFile(dir.Path("in.bas"), source);
  return SourceIsOrganized(dir.Path("in.bas"), dividers);
}

// The comparison made while the passes run must give the same answer as
// comparing the written text, on sources, their organized texts and near
// misses of those (the re-run line doubled, moved or missing, the last line
// end cut, text after an end mark).
TEST(OrganizePropertyTest, CheckOnTheFlyAgreesWithComparingTheWrittenText) {
  int organizedCount = 0;
  int notOrganizedCount = 0;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SourceGenerator generator(seed);
    const std::string lineEnd = seed % 3 == 0 ? "\n" : "\r\n";
    const bool dividers = seed % 2 == 0;
    const std::string source = testing::Text(generator.Generate(), lineEnd);
    std::string organized;
    try {
      organized = testing::OrganizedTextOf(source, dividers);
    } catch (const BasicError&) {
      continue;  // an unfinished procedure
    }
    const std::string again = testing::OrganizedTextOf(organized, dividers);
    std::vector<std::string> candidates{source,
                                        organized,
                                        again,
                                        again + lineEnd,
                                        lineEnd + organized,
                                        organized + "\x1A",
                                        organized.substr(0, organized.size() - 1)};
    const size_t firstProcedure = organized.find(lineEnd + lineEnd);
    if (firstProcedure != std::string::npos) {
      std::string doubled = organized;
      doubled.insert(firstProcedure, lineEnd);
      candidates.push_back(doubled);
      candidates.push_back(organized.substr(0, firstProcedure) +
                           organized.substr(firstProcedure + lineEnd.size()));
    }
    for (size_t k = 0; k < candidates.size(); ++k) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", candidate " + std::to_string(k));
      bool expected = false;
      try {
        expected = OrganizedByWrittenText(candidates[k], dividers);
      } catch (const BasicError&) {
        EXPECT_THROW(OrganizedOnTheFly(candidates[k], dividers), BasicError);
        continue;
      }
      EXPECT_EQ(OrganizedOnTheFly(candidates[k], dividers), expected)
          << ::testing::PrintToString(candidates[k]);
      ++(expected ? organizedCount : notOrganizedCount);
    }
  }
  // Both answers came up often enough for the agreement to mean something.
  EXPECT_GT(organizedCount, 100);
  EXPECT_GT(notOrganizedCount, 100);
}

}  // namespace
}  // namespace bastidy
