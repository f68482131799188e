// The job on a text in memory gives what the job on a file gives.
#include "engine/job/organize_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/organizer_test_support.h"

namespace bastidy {
namespace {

using testing::Organize;
using testing::Text;

// Both jobs get the same source and options, and their texts must match, so no expected text is
// written out here. No source is in organized form yet, so unchanged must be false each time.
TEST(OrganizeDocumentTest, GivesTheTextOfTheFileJob) {
  struct Case {
    std::string source;
    OrganizeOptions options;
  };
  // Besides the plain and divider runs, the cases cover kept comments, a byte order mark with bare
  // LF line ends, a procedure inside $IF, a last line without a line end, and a lone CR with text
  // after the byte 0x1A. The escape \x1A stops before "tail" because t is no hex digit.
  const std::vector<Case> cases = {
      {testing::kTwoProcedures, {}},
      {testing::kTwoProcedures, {.useDividers = true}},
      {Text({"CLS", "' about B", "SUB B", "END SUB", "' about A", "SUB A", "END SUB"}),
       {.keepComments = true}},
      {"\xEF\xBB\xBF" + Text({"SUB B", "END SUB", "SUB A", "END SUB"}, "\n"), {}},
      {Text({"$IF A THEN", "SUB K", "END SUB", "$END IF", "SUB B", "END SUB", "SUB A"}) + "END SUB",
       {}},
      {"SUB B\r\nEND SUB\rSUB A\r\nEND SUB\r\n\x1Atail", {}},
  };
  for (const Case& c : cases) {
    const OrganizedDocument document = OrganizeDocument(c.source, "in.bas", c.options);
    // ASSERT leaves the whole test, so the cases after a failing one are not run.
    ASSERT_EQ(document.status, JobStatus::kOrganized) << c.source;
    EXPECT_EQ(document.text, Organize(c.source, c.options).text) << c.source;
    EXPECT_FALSE(document.unchanged) << c.source;
  }
}

TEST(OrganizeDocumentTest, AnOrganizedTextIsUnchanged) {
  for (bool dividers : {false, true}) {
    const OrganizeOptions options{.useDividers = dividers};
    // The job's own output is its next input: a second run with the same options must find nothing
    // to change.
    const std::string once = OrganizeDocument(testing::kTwoProcedures, "in.bas", options).text;
    const OrganizedDocument again = OrganizeDocument(once, "in.bas", options);
    EXPECT_EQ(again.status, JobStatus::kOrganized);
    EXPECT_TRUE(again.unchanged) << once;
    // The other divider choice changes it.
    EXPECT_FALSE(OrganizeDocument(once, "in.bas", {.useDividers = !dividers}).unchanged);
  }
  // Without procedures the text also counts as unchanged, so the status is needed to tell this
  // from an organized text.
  const OrganizedDocument plain = OrganizeDocument(Text({"PRINT 1"}), "in.bas", {});
  EXPECT_EQ(plain.status, JobStatus::kNothingToOrganize);
  EXPECT_TRUE(plain.unchanged);
}

TEST(OrganizeDocumentTest, RefusesAndFailsAsTheFileJobDoes) {
  struct Case {
    std::string source;
    JobStatus status;
    int number;
    std::string explanation;
  };
  // Each explanation is only a part to be searched for. The last source is one character over
  // kMaxLineLength.
  const std::vector<Case> cases = {
      {Text({"$IF A THEN", "SUB K", "END SUB"}), JobStatus::kRefused, 62,
       "line 1: $IF without $END IF"},
      {Text({"SUB B", "END SUB", "DEFSTR A-Z", "SUB A", "END SUB"}), JobStatus::kRefused, 13,
       "line 3: DEFSTR A-Z"},
      {Text({"PRINT 1", "SUB Open"}), JobStatus::kFailed, 62, "line 2: SUB without END SUB"},
      {Text({std::string(kMaxLineLength + 1, 'x')}), JobStatus::kFailed, 15, "line 1 is longer"},
  };
  for (const Case& c : cases) {
    const OrganizedDocument document = OrganizeDocument(c.source, "in.bas", {});
    EXPECT_EQ(document.status, c.status) << c.explanation;
    // The lines below dereference the optional, so an empty one must end the test here.
    ASSERT_TRUE(document.error.has_value()) << c.explanation;
    EXPECT_EQ(document.error->Number(), c.number);
    EXPECT_NE(document.error->Explanation().find(c.explanation), std::string::npos)
        << document.error->Explanation();
    EXPECT_EQ(document.text, "");
  }
}

}  // namespace
}  // namespace bastidy
