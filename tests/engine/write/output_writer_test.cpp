#include "engine/write/output_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/rules/line_rules.h"
#include "engine/sort/ordering.h"
#include "tests/support/organizer_test_support.h"

namespace bastidy {
namespace {

using testing::OrganizedTextOf;
using testing::ScratchDir;
using testing::Text;
using testing::WriteFile;

const std::string kDivider(DividerLine);

const std::vector<std::string> kWorkedExample{"DECLARE SUB Zeta ()",
                                              "CLS",
                                              "",
                                              "SUB Zeta ()",
                                              "  BEEP ' END SUB comes later",
                                              "END SUB",
                                              "",
                                              "",
                                              "FUNCTION Alpha% (x%)",
                                              "  Alpha% = x%",
                                              "END FUNCTION",
                                              "PRINT 1"};

TEST(WritePassesTest, WorkedExampleWithDividers) {
  EXPECT_EQ(OrganizedTextOf(Text(kWorkedExample), true),
            Text({"DECLARE SUB Zeta ()", "CLS", "", "PRINT 1", "", kDivider, "FUNCTION Alpha% (x%)",
                  "  Alpha% = x%", "END FUNCTION", "", kDivider, "SUB Zeta ()",
                  "  BEEP ' END SUB comes later", "END SUB"}));
}

TEST(WritePassesTest, WorkedExampleWithoutDividers) {
  EXPECT_EQ(OrganizedTextOf(Text(kWorkedExample), false),
            Text({"DECLARE SUB Zeta ()", "CLS", "", "PRINT 1", "", "FUNCTION Alpha% (x%)",
                  "  Alpha% = x%", "END FUNCTION", "", "SUB Zeta ()",
                  "  BEEP ' END SUB comes later", "END SUB"}));
}

struct MainSectionCase {
  std::string name;
  std::vector<std::string> source;
  std::vector<std::string> mainSection;
};

class MainSectionTest : public ::testing::TestWithParam<MainSectionCase> {};

TEST_P(MainSectionTest, KeepsLinesOutsideProcedures) {
  std::string organized = OrganizedTextOf(Text(GetParam().source));
  std::string expected = Text(GetParam().mainSection);
  EXPECT_EQ(organized.substr(0, expected.size()), expected);
  // What follows is the first procedure's empty line and header; after no
  // line, or after an empty one, the header alone.
  const bool blankBefore = expected.empty() || expected == "\r\n" || expected.ends_with("\r\n\r\n");
  EXPECT_EQ(organized.substr(expected.size(), blankBefore ? 4 : 6),
            blankBefore ? "SUB " : "\r\nSUB ");
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MainSectionTest,
    ::testing::Values(
        MainSectionCase{
            "EmptyLinesAfterProcedureGo", {"A", "SUB P", "END SUB", "", "", "B"}, {"A", "B"}},
        MainSectionCase{"EmptyLinesBeforeProcedureStay",
                        {"A", "", "", "SUB P", "END SUB", "B"},
                        {"A", "", "", "B"}},
        MainSectionCase{
            "BlankLineEndsTheDropping", {"SUB P", "END SUB", "", " ", "", "B"}, {" ", "", "B"}},
        MainSectionCase{"DividersGoEverywhereOutside",
                        {kDivider, "A", "SUB P", "END SUB", kDivider, "", "B"},
                        {"A", "B"}},
        MainSectionCase{"NearDividersStay", {kDivider + " ", "SUB P", "END SUB"}, {kDivider + " "}},
        MainSectionCase{"EmptyAtStartStays", {"", "SUB P", "END SUB"}, {""}},
        MainSectionCase{
            "BackToBackProcedures", {"SUB P", "END SUB", "", "SUB Q", "END SUB", "", "C"}, {"C"}},
        MainSectionCase{"NoMainSection", {"SUB P", "END SUB"}, {}}),
    [](const auto& info) { return info.param.name; });

// The empty line and divider before a procedure are the same bytes whether
// or not the source holds them right before it.
struct LeadCase {
  std::string name;
  std::string source;
  bool useDividers;
  std::string organized;
};

class ProcedureLeadTest : public ::testing::TestWithParam<LeadCase> {};

TEST_P(ProcedureLeadTest, IsWrittenTheSameWhateverComesBefore) {
  EXPECT_EQ(OrganizedTextOf(GetParam().source, GetParam().useDividers), GetParam().organized);
}

const std::string kBA = Text({"SUB B", "END SUB", "SUB A", "END SUB"});

INSTANTIATE_TEST_SUITE_P(
    Sources, ProcedureLeadTest,
    ::testing::Values(
        // With nothing written before it, or an empty line last, the first
        // procedure has no empty line of its own; its divider stays.
        LeadCase{"AtTheStart", kBA, false, Text({"SUB A", "END SUB", "", "SUB B", "END SUB"})},
        LeadCase{"AtTheStartWithDividers", kBA, true,
                 Text({kDivider, "SUB A", "END SUB", "", kDivider, "SUB B", "END SUB"})},
        LeadCase{"AfterAByteOrderMark", std::string(ByteOrderMark) + kBA, false,
                 std::string(ByteOrderMark) + Text({"SUB A", "END SUB", "", "SUB B", "END SUB"})},
        LeadCase{"AfterDividers",
                 Text({"X", "", kDivider, "SUB B", "END SUB", "", kDivider, "SUB A", "END SUB"}),
                 true,
                 Text({"X", "", kDivider, "SUB A", "END SUB", "", kDivider, "SUB B", "END SUB"})},
        LeadCase{"AfterDividersLeftOut",
                 Text({"X", "", kDivider, "SUB B", "END SUB", "", kDivider, "SUB A", "END SUB"}),
                 false, Text({"X", "", "SUB A", "END SUB", "", "SUB B", "END SUB"})},
        LeadCase{"AfterEmptyLinesAtTheStart", "\r\n\r\n" + kBA, false,
                 Text({"", "", "SUB A", "END SUB", "", "SUB B", "END SUB"})},
        // The lone CR stays with its line.
        LeadCase{"AfterALoneCr", "X\r" + kBA, false,
                 "X\r" + Text({"", "SUB A", "END SUB", "", "SUB B", "END SUB"})},
        LeadCase{"AfterAShortDivider", Text({"X", "'-----", "SUB B", "END SUB"}), true,
                 Text({"X", "'-----", "", kDivider, "SUB B", "END SUB"})},
        LeadCase{
            "Unix", "X\nSUB B\nEND SUB\nSUB A\nEND SUB\n", true,
            Text({"X", "", kDivider, "SUB A", "END SUB", "", kDivider, "SUB B", "END SUB"}, "\n")}),
    [](const auto& info) { return info.param.name; });

TEST(WritePassesTest, HeaderLineInsideABodyStaysInThatBody) {
  std::vector<std::string> source{
      "X", "FUNCTION Zed%", "FUNCTION = 5", "  y = 1", "END FUNCTION", "SUB Alpha", "END SUB"};
  EXPECT_EQ(OrganizedTextOf(Text(source)),
            Text({"X", "", "SUB Alpha", "END SUB", "", "FUNCTION Zed%", "FUNCTION = 5", "  y = 1",
                  "END FUNCTION"}));
}

TEST(WritePassesTest, EqualHeaderLinesKeepTheirOwnBodies) {
  std::vector<std::string> source{"SUB Same",  "  PRINT 1", "END SUB", "SUB Same",
                                  "  PRINT 2", "END SUB",   "SUB Aaa", "END SUB"};
  EXPECT_EQ(OrganizedTextOf(Text(source)),
            Text({"SUB Aaa", "END SUB", "", "SUB Same", "  PRINT 1", "END SUB", "", "SUB Same",
                  "  PRINT 2", "END SUB"}));
}

TEST(WritePassesTest, EqualKeysCarryTheirBodiesInShellOrder) {
  // The Shell sort moves «sub foo» (body 3) before «FUNCTION foo» (body 2).
  std::vector<std::string> source{"SUB Foo", "1", "END SUB", "FUNCTION foo", "2", "END FUNCTION",
                                  "sub foo", "3", "end sub", "SUB bar",      "4", "END SUB"};
  EXPECT_EQ(OrganizedTextOf(Text(source)),
            Text({"SUB bar", "4", "END SUB", "", "SUB Foo", "1", "END SUB", "", "sub foo", "3",
                  "end sub", "", "FUNCTION foo", "2", "END FUNCTION"}));
}

TEST(WritePassesTest, ProcedureLinesAreCopiedAsRead) {
  // Dividers and empty lines inside a body stay.
  std::vector<std::string> source{"SUB A", "", kDivider, "x", "END SUB"};
  EXPECT_EQ(OrganizedTextOf(Text(source), true),
            Text({kDivider, "SUB A", "", kDivider, "x", "END SUB"}));
}

TEST(WritePassesTest, UnixFilesStayUnixFiles) {
  EXPECT_EQ(OrganizedTextOf("X\nSUB B\nEND SUB\nSUB A\nEND SUB\n\nY"),
            "X\nY\n\nSUB A\nEND SUB\n\nSUB B\nEND SUB\n");
}

TEST(WritePassesTest, EveryLineKeepsItsLineEndAndTheTailComesBack) {
  // A lone CR, a lone LF, a missing last line end and a 1Ah mark with
  // bytes after it. Most lines end in a lone CR, so the added empty line
  // and the last line get one.
  EXPECT_EQ(OrganizedTextOf("X\rSUB B\r\nq\nr\rEND SUB\x1A"
                            "SUB A\r\n"),
            "X\r\rSUB B\r\nq\nr\rEND SUB\r\x1A"
            "SUB A\r\n");
  // Mostly CR LF: the lines the writer adds, and the last one, get CR LF.
  EXPECT_EQ(OrganizedTextOf("SUB B\nEND SUB\r\nSUB A\rEND SUB\r\nX\r\nY", true),
            "X\r\nY\r\n\r\n" + kDivider + "\r\nSUB A\rEND SUB\r\n\r\n" + kDivider +
                "\r\nSUB B\nEND SUB\r\n");
}

class AbandonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // «SUB P» lacks its last line end, so it is rewritten line by line;
    // «SUB Q», lone CRs and all, is copied as one block.
    WriteFile(dir.Path("s.bas"), "A\r\nB\r\nSUB Q\rq\rEND SUB\r\nSUB P\r\np\r\nEND SUB");
    scan = ScanSource(dir.Path("s.bas"));
    procedures = TakeProcedures(scan);
    work.CreateForWriting(dir.Path("temp.$$$"));
  }
  // Says yes on the n-th call.
  ShouldAbandon YesOnCall(int n) {
    return [this, n] { return ++calls == n; };
  }

  ScratchDir dir;
  SourceScan scan;
  std::vector<Procedure> procedures;
  LineWriter work;
  int calls = 0;
};

TEST_F(AbandonTest, AsksOncePerLineReadAndOncePerBlock) {
  EXPECT_EQ(WriteMainSection(scan, procedures, work, YesOnCall(0)), PassResult::kDone);
  EXPECT_EQ(calls, 2);  // «A» and «B»; the procedures are not read
  EXPECT_EQ(WriteProcedures(scan, procedures, false, work, YesOnCall(0)), PassResult::kDone);
  EXPECT_EQ(calls, 2 + 1 + 3);
  work.Close();
  EXPECT_EQ(testing::ReadFile(dir.Path("temp.$$$")),
            "A\r\nB\r\n\r\nSUB Q\rq\rEND SUB\r\n" + Text({"", "SUB P", "p", "END SUB"}));
}

TEST_F(AbandonTest, EitherPassDeletesTheWorkFileWhenTold) {
  EXPECT_EQ(WriteMainSection(scan, procedures, work, YesOnCall(2)), PassResult::kCancelled);
  EXPECT_FALSE(work.IsOpen());
  EXPECT_FALSE(testing::Exists(dir.Path("temp.$$$")));

  work.CreateForWriting(dir.Path("temp.$$$"));
  calls = 0;
  EXPECT_EQ(WriteProcedures(scan, procedures, true, work, YesOnCall(3)), PassResult::kCancelled);
  EXPECT_FALSE(testing::Exists(dir.Path("temp.$$$")));
  EXPECT_EQ(testing::ReadFile(dir.Path("s.bas")).substr(0, 3), "A\r\n");
}

}  // namespace
}  // namespace bastidy
