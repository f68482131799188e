// Organizing never changes what the program means: conditional blocks stay
// whole, default types keep their reach, a byte-order mark stays in front,
// one-line procedures stay one line, and comment blocks can go with their
// procedures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/diff/text_compare.h"
#include "engine/job/organize.h"
#include "engine/rules/line_rules.h"
#include "engine/scan/scan.h"
#include "tests/support/organizer_test_support.h"
#include "text/errors.h"

namespace bastidy {
namespace {

using testing::Organize;
using testing::Outcome;
using testing::ScratchDir;
using testing::Text;
using testing::WriteFile;

const std::string kDivider(DividerLine);

std::string Organized(const std::vector<std::string>& lines, OrganizeOptions options = {}) {
  Outcome outcome = Organize(Text(lines), options);
  EXPECT_EQ(outcome.error, 0) << outcome.explanation;
  return outcome.text;
}

SourceScan ScanOf(ScratchDir& dir, const std::string& bytes) {
  WriteFile(dir.Path("s.bas"), bytes);
  return ScanSource(dir.Path("s.bas"));
}

// --- Conditional blocks ---------------------------------------------------

TEST(ConditionalBlockTest, GuardedIncludeFileHasNothingToOrganize) {
  const std::string source = Text({"$IF SYSTEM_BI = UNDEFINED THEN", "  $LET SYSTEM_BI = TRUE",
                                   "FUNCTION Zeta%", "  Zeta% = 1", "END FUNCTION", "$END IF"});
  ScratchDir dir;
  SourceScan scan = ScanOf(dir, source);
  EXPECT_EQ(scan.procedureCount, 0);
  EXPECT_EQ(scan.keptProcedureCount, 1);
  // Without procedures to move the text passes through unchanged.
  EXPECT_EQ(Organize(source).text, source);
}

TEST(ConditionalBlockTest, BlockWithProceduresStaysWholeWhereItStands) {
  // Dividers and empty lines inside the block stay too; the procedures
  // outside it are organized around it.
  const std::vector<std::string> block{"#IFNDEF GUARD_BI", "SUB Zed",      "END SUB", "",
                                       kDivider,           "SUB Beta",     "  #IF 1", "END SUB",
                                       "FUNCTION Alpha%",  "END FUNCTION", "#ENDIF"};
  std::vector<std::string> source{"CLS", "SUB Omega", "END SUB", ""};
  source.insert(source.end(), block.begin(), block.end());
  source.insert(source.end(), {"PRINT 1", "SUB Delta", "END SUB"});

  std::vector<std::string> expected{"CLS"};
  expected.insert(expected.end(), block.begin(), block.end());
  expected.insert(expected.end(),
                  {"PRINT 1", "", "SUB Delta", "END SUB", "", "SUB Omega", "END SUB"});
  EXPECT_EQ(Organized(source), Text(expected));
  ScratchDir dir;
  SourceScan scan = ScanOf(dir, Text(source));
  EXPECT_EQ(scan.procedureCount, 2);
  EXPECT_EQ(scan.keptProcedureCount, 3);
}

TEST(ConditionalBlockTest, TwoVersionsOfOneSubStayInTheirBranches) {
  const std::vector<std::string> source{"DECLARE SUB Show ()",
                                        "$IF WIN THEN",
                                        "SUB Show",
                                        "  PRINT \"win\"",
                                        "END SUB",
                                        "$ELSE",
                                        "SUB Show",
                                        "  PRINT \"other\"",
                                        "END SUB",
                                        "$END IF",
                                        "SUB Alpha",
                                        "END SUB"};
  EXPECT_EQ(Organized(source),
            Text({"DECLARE SUB Show ()", "$IF WIN THEN", "SUB Show", "  PRINT \"win\"", "END SUB",
                  "$ELSE", "SUB Show", "  PRINT \"other\"", "END SUB", "$END IF", "", "SUB Alpha",
                  "END SUB"}));
}

TEST(ConditionalBlockTest, BlocksInsideABodyOrWithoutProceduresChangeNothing) {
  // A block inside a body is part of that body (and an unclosed one there
  // refuses nothing); a block without procedures is ordinary main-section
  // text, so its divider lines go as anywhere else.
  const std::vector<std::string> source{"$IF DEBUG THEN", "PRINT 1",    kDivider, "$END IF",
                                        "SUB Zeta",       "$IF X THEN", "  BEEP", "END SUB",
                                        "SUB Alpha",      "#ENDIF",     "END SUB"};
  EXPECT_EQ(Organized(source),
            Text({"$IF DEBUG THEN", "PRINT 1", "$END IF", "", "SUB Alpha", "#ENDIF", "END SUB", "",
                  "SUB Zeta", "$IF X THEN", "  BEEP", "END SUB"}));
}

TEST(ConditionalBlockTest, OutermostBlockIsKeptWithEverythingNestedInIt) {
  const std::vector<std::string> source{"SUB Late", "END SUB",  "$IF A THEN", "$IF B THEN",
                                        "$END IF",  "SUB Kept", "END SUB",    "$ENDIF",
                                        "$END IF",  "X"};
  // The stray closing line after the block is ordinary text.
  EXPECT_EQ(Organized(source), Text({"$IF A THEN", "$IF B THEN", "$END IF", "SUB Kept", "END SUB",
                                     "$ENDIF", "$END IF", "X", "", "SUB Late", "END SUB"}));
}

TEST(ConditionalBlockTest, UnclosedBlockIsRefusedNamingItsOpeningLine) {
  struct Case {
    std::vector<std::string> source;
    std::string explanation;
  };
  const Case cases[] = {
      {{"X", "$IF WIN THEN", "SUB A", "END SUB"}, "line 2: $IF without $END IF"},
      {{"#ifdef X", "#IF Y", "#ENDIF", "SUB A", "END SUB"}, "line 1: #IFDEF without #ENDIF"},
      // Unclosed without any procedure in it: moving the others would put
      // them inside it.
      {{"SUB A", "END SUB", "  $if x then"}, "line 3: $IF without $END IF"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Organize(Text(c.source));
    EXPECT_EQ(outcome.error, kReadPastEnd);
    EXPECT_TRUE(outcome.refusal);
    EXPECT_EQ(outcome.explanation, c.explanation);
    EXPECT_EQ(outcome.text, "");
  }
}

// --- Default types ----------------------------------------------------------

TEST(DefaultReachTest, AgreeingDefaultsOrganizeAsUsual) {
  // The same DEFINT before each SUB, as some editors save files; a DEFSNG
  // that changes nothing; an array metacommand above every procedure.
  const std::vector<std::string> sources[] = {
      {"DEFINT A-Z", "SUB Zeta", "END SUB", "DEFINT A-Z", "SUB Alpha", "END SUB"},
      {"SUB Zeta", "END SUB", "DEFSNG A-Z", "SUB Alpha", "END SUB"},
      {"'$DYNAMIC", "DEFSTR S: DEFLNG L", "SUB Zeta", "END SUB", "SUB Alpha", "END SUB"},
      {"_DEFINE A-Z AS INTEGER", "SUB Zeta", "END SUB", "DEFINT A-Z", "SUB Alpha", "END SUB"},
      // A statement in the last body written reaches nothing after it.
      {"SUB Alpha", "END SUB", "SUB Zeta", "  DEFSTR A-Z", "END SUB"},
  };
  for (const auto& source : sources) {
    Outcome outcome = Organize(Text(source));
    EXPECT_EQ(outcome.error, 0) << outcome.explanation;
  }
}

TEST(DefaultReachTest, RepeatedDefaultsKeepOneStatePerChangeNotPerProcedure) {
  std::vector<std::string> lines;
  for (int k = 0; k < 1000; ++k) {
    lines.insert(lines.end(), {"DEFINT A-Z", "SUB P" + std::to_string(999 - k), "END SUB"});
  }
  ScratchDir dir;
  SourceScan scan = ScanOf(dir, Text(lines));
  EXPECT_EQ(scan.typeDefaults.statements.size(), 1000u);
  // The state before any statement, and the one every procedure sees.
  EXPECT_EQ(scan.typeDefaults.atHeaders.size(), 2u);
  EXPECT_EQ(Organize(Text(lines)).error, 0);
}

TEST(DefaultReachTest, ChangedDefaultsRefuseTheFileNamingStatementAndProcedure) {
  struct Case {
    std::vector<std::string> source;
    std::string explanation;
  };
  // No advice: moving the statement above the first procedure would
  // change what the procedures above it see.
  const std::string advice = " after organizing";
  const Case cases[] = {
      {{"SUB Alpha", "END SUB", "DEFSTR A-Z", "SUB Beta", "END SUB"},
       "line 3: DEFSTR A-Z would also apply to SUB Alpha" + advice},
      // After a line number it is a statement all the same.
      {{"SUB Alpha", "END SUB", "100 DEFSTR A-Z", "SUB Beta", "END SUB"},
       "line 3: DEFSTR A-Z would also apply to SUB Alpha" + advice},
      // A statement in a body reaches the procedures below it in the file,
      // and others after sorting.
      {{"SUB Zeta (x)", "  DEFINT I-N", "END SUB", "FUNCTION Beta%", "END FUNCTION"},
       "line 2: DEFINT I-N would no longer apply to FUNCTION Beta%" + advice},
      {{"SUB Beta", "  x: DEFLNG L ' longs", "END SUB", "SUB Alpha", "END SUB", "SUB Gamma",
        "END SUB"},
       "line 2: DEFLNG L would no longer apply to SUB Alpha" + advice},
      {{"SUB Zeta", "END SUB", "REM $DYNAMIC", "SUB Alpha", "END SUB"},
       "line 3: REM $DYNAMIC would also apply to SUB Zeta" + advice},
      // Two unreadable ranges never agree.
      {{"DEFINT ?", "SUB Zeta", "END SUB", "DEFINT ?", "SUB Alpha", "END SUB"},
       "line 4: DEFINT ? would also apply to SUB Zeta" + advice},
      // A procedure left in a block in place loses a statement that moves
      // away in a body above it.
      {{"SUB Alpha", "DEFSTR S", "END SUB", "$IF X THEN", "SUB Kept", "END SUB", "$END IF"},
       "line 2: DEFSTR S would no longer apply to SUB Kept" + advice},
  };
  for (const Case& c : cases) testing::ExpectMeaningChangeRefused(Text(c.source), c.explanation);
}

TEST(DefaultReachTest, VariablesNamedLikeKeywordsAreAssignments) {
  // QB64 has no DEFEXT or DEFCUR: these lines assign to variables and set no
  // default type, so the procedures are sorted as usual.
  const std::vector<std::string> source{
      "SUB Zeta", "  defExt = RTRIM$(x$)", "END SUB", "DefLng = 5", "SUB Alpha",
      "END SUB",  "defcur  =  1: x"};
  EXPECT_EQ(Organized(source), Text({"DefLng = 5", "defcur  =  1: x", "", "SUB Alpha", "END SUB",
                                     "", "SUB Zeta", "  defExt = RTRIM$(x$)", "END SUB"}));
}

// --- Byte-order mark and one-line procedures --------------------------------

TEST(ByteOrderMarkTest, StaysInFrontAndIsNoPartOfTheFirstLine) {
  EXPECT_EQ(Organized({"\xEF\xBB\xBFSUB B", "END SUB", "SUB A", "END SUB"}),
            "\xEF\xBB\xBF" + Text({"SUB A", "END SUB", "", "SUB B", "END SUB"}));
  EXPECT_EQ(Organized({"\xEF\xBB\xBF"
                       "CLS",
                       "SUB A", "END SUB"}),
            "\xEF\xBB\xBF" + Text({"CLS", "", "SUB A", "END SUB"}));
}

TEST(ByteOrderMarkTest, OrganizedFileWithMarkPassesTheCheck) {
  // The main section is empty, so the re-run line stands right after the
  // mark.
  for (const std::string source :
       {"\xEF\xBB\xBFSUB B\r\nEND SUB\r\n", "\xEF\xBB\xBFX\nSUB B\nEND SUB\n"}) {
    ScratchDir dir;
    WriteFile(dir.Path("once"), Organize(source).text);
    int fd = ::open(dir.Path("twice").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    WriteOrganizedText(dir.Path("once"), OrganizeOptions{}, fd, "twice");
    ::close(fd);
    EXPECT_EQ(testing::ReadFile(dir.Path("twice")), testing::ReadFile(dir.Path("once"))) << source;
  }
}

TEST(ByteOrderMarkTest, MarkBytesThatWouldComeFirstRefuseTheFile) {
  // Without a mark of its own, a file whose first written line would start
  // with the mark's bytes would read differently next time: "SUB A" below
  // would become a header.
  const std::string markBytes = "\xEF\xBB\xBF";
  struct Case {
    std::string source;
    std::string explanation;  // empty: organized as usual
  };
  const std::string refusal =
      " starts with the bytes of a byte-order mark (EF BB BF) and would come first after "
      "organizing, where they would read as the mark";
  std::string manyProcedures;
  for (int k = 5000; k > 0; --k) manyProcedures += Text({"SUB P" + std::to_string(k), "END SUB"});
  const Case cases[] = {
      {Text({"SUB B", "END SUB", markBytes + "SUB A", "END SUB"}), "line 3" + refusal},
      {"SUB B\nEND SUB\n\n" + markBytes + "PRINT 1\n", "line 4" + refusal},
      // Dividers and the empty line after a procedure are not written.
      {Text({"SUB B", "END SUB", "", kDivider, markBytes + "CLS"}), "line 5" + refusal},
      // A line written before it keeps the bytes where they are.
      {Text({"CLS", "SUB B", "END SUB", markBytes + "SUB A", "END SUB"}), ""},
      {Text({"", "SUB B", "END SUB", markBytes + "CLS"}), ""},
      // A file with a mark keeps it in front of the line.
      {markBytes + Text({"SUB B", "END SUB", markBytes + "CLS"}), ""},
      // With thousands of procedures the main section is written while they
      // are sorted, and refused the same way, before anything is written.
      {Text({"SUB B", "END SUB", markBytes + "CLS"}) + manyProcedures, "line 3" + refusal},
      {Text({"CLS", "SUB B", "END SUB", markBytes + "CLS"}) + manyProcedures, ""},
  };
  for (const Case& c : cases) {
    Outcome outcome = Organize(c.source);
    if (c.explanation.empty()) {
      EXPECT_EQ(outcome.error, 0) << outcome.explanation;
      // Organized again, the result is the same program.
      ScratchDir dir;
      WriteFile(dir.Path("once"), outcome.text);
      int fd = ::open(dir.Path("twice").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      WriteOrganizedText(dir.Path("once"), OrganizeOptions{}, fd, "twice");
      ::close(fd);
      EXPECT_EQ(testing::ReadFile(dir.Path("twice")), outcome.text) << c.source;
      continue;
    }
    EXPECT_EQ(outcome.error, kTypeMismatch) << c.source;
    EXPECT_TRUE(outcome.refusal);
    EXPECT_EQ(outcome.explanation, c.explanation);
    EXPECT_EQ(outcome.text, "");
  }
}

TEST(OneLineProcedureTest, DoesNotSwallowTheNextProcedure) {
  EXPECT_EQ(Organized({"SUB Beep1: BEEP: END SUB", "FUNCTION Two%: Two% = 2: END FUNCTION",
                       "SUB Alpha", "END SUB"}),
            Text({"SUB Alpha", "END SUB", "", "SUB Beep1: BEEP: END SUB", "",
                  "FUNCTION Two%: Two% = 2: END FUNCTION"}));
}

// --- Comment blocks -----------------------------------------------------------

const std::vector<std::string> kCommented{"CLS",
                                          "",
                                          "'$DYNAMIC",
                                          "' Zeta draws the frame",
                                          "REM ** boxed **",
                                          "SUB Zeta",
                                          "END SUB",
                                          "' not directly above",
                                          "",
                                          kDivider,
                                          "' Alpha counts",
                                          "FUNCTION Alpha%",
                                          "END FUNCTION",
                                          "PRINT 1"};

TEST(KeepCommentsTest, CommentBlockGoesDirectlyAboveItsProcedure) {
  OrganizeOptions keep;
  keep.keepComments = true;
  EXPECT_EQ(Organized(kCommented, keep),
            Text({"CLS", "", "'$DYNAMIC", "' not directly above", "", "PRINT 1", "",
                  "' Alpha counts", "FUNCTION Alpha%", "END FUNCTION", "", "' Zeta draws the frame",
                  "REM ** boxed **", "SUB Zeta", "END SUB"}));
  // With dividers, the divider comes above the block.
  keep.useDividers = true;
  EXPECT_EQ(Organized(kCommented, keep),
            Text({"CLS", "", "'$DYNAMIC", "' not directly above", "", "PRINT 1", "", kDivider,
                  "' Alpha counts", "FUNCTION Alpha%", "END FUNCTION", "", kDivider,
                  "' Zeta draws the frame", "REM ** boxed **", "SUB Zeta", "END SUB"}));
}

TEST(KeepCommentsTest, WithoutTheOptionCommentsStayInTheMainSection) {
  EXPECT_EQ(Organized(kCommented),
            Text({"CLS", "", "'$DYNAMIC", "' Zeta draws the frame", "REM ** boxed **",
                  "' not directly above", "", "' Alpha counts", "PRINT 1", "", "FUNCTION Alpha%",
                  "END FUNCTION", "", "SUB Zeta", "END SUB"}));
}

TEST(KeepCommentsTest, ReRunChangesNothing) {
  for (bool dividers : {false, true}) {
    OrganizeOptions keep;
    keep.keepComments = true;
    keep.useDividers = dividers;
    std::string once = Organize(Text(kCommented), keep).text;
    std::string twice = Organize(once, keep).text;
    const std::string mainSection =
        Text({"CLS", "", "'$DYNAMIC", "' not directly above", "", "PRINT 1"});
    ASSERT_EQ(once.substr(0, mainSection.size()), mainSection);
    EXPECT_EQ(twice, once);
  }
}

TEST(KeepCommentsTest, CommentsInsideAConditionalBlockStayThere) {
  OrganizeOptions keep;
  keep.keepComments = true;
  const std::vector<std::string> source{"$IF X THEN", "' kept",  "SUB Kept",  "END SUB",
                                        "$END IF",    "' Alpha", "SUB Alpha", "END SUB"};
  EXPECT_EQ(Organized(source, keep), Text({"$IF X THEN", "' kept", "SUB Kept", "END SUB", "$END IF",
                                           "", "' Alpha", "SUB Alpha", "END SUB"}));
}

}  // namespace
}  // namespace bastidy
