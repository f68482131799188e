// The table of error numbers: one meaning each, the advice messages add,
// and the man page's DIAGNOSTICS listing every row as the program has it.
#include "app/cli/error_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "tests/support/organizer_test_support.h"
#include "text/errors.h"

namespace bastidy {
namespace {

TEST(ErrorTableTest, EveryNumberOnceInOrder) {
  std::set<int> seen;
  int last = 0;
  for (const ErrorMeaning& error : ErrorTable()) {
    EXPECT_TRUE(seen.insert(error.number).second) << error.number;
    EXPECT_GT(error.number, last);
    last = error.number;
  }
  // "changed by another program" has a number of its own.
  EXPECT_NE(kChangedMeanwhile, kPermissionDenied);
  EXPECT_TRUE(seen.count(kChangedMeanwhile));
}

TEST(ErrorTableTest, AdviceFollowsOnlyWhereTheMessageLacksIt) {
  EXPECT_EQ(AdviceFor(kReadPastEnd), " Add the missing end line and run again.");
  EXPECT_EQ(AdviceFor(kDiskFull), " Free some disk space and run again.");
  // Their messages say what to do already.
  EXPECT_EQ(AdviceFor(kTypeMismatch), "");
  EXPECT_EQ(AdviceFor(kPathFileAccessError), "");
  EXPECT_EQ(AdviceFor(999), "");
}

// The DIAGNOSTICS section of the man page, with roff's \- read as -.
std::string Diagnostics() {
  std::string page = testing::ReadFile(std::string(BASTIDY_SOURCE_DIR) + "/doc/bastidy.1");
  for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) {
    page.erase(at, 1);
  }
  const size_t start = page.find("\n.SH DIAGNOSTICS\n");
  if (start == std::string::npos) return "";
  return page.substr(start, page.find("\n.SH ", start + 1) + 1 - start);
}

TEST(ErrorTableTest, ManPageListsEveryRow) {
  const std::string diagnostics = Diagnostics();
  ASSERT_NE(diagnostics, "");
  for (const ErrorMeaning& error : ErrorTable()) {
    std::string meaning = error.meaning;
    meaning[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(meaning[0])));
    const std::string row =
        ".TP\n.B " + std::to_string(error.number) + "\n" + meaning + ".\n" + error.whatToDo + "\n";
    EXPECT_NE(diagnostics.find(row), std::string::npos) << "missing:\n" << row;
  }
}

// The README's table of errors: a row for every number, in the same words.
TEST(ErrorTableTest, ReadmeListsEveryRow) {
  const std::string readme = testing::ReadFile(std::string(BASTIDY_SOURCE_DIR) + "/README.md");
  for (const ErrorMeaning& error : ErrorTable()) {
    std::string meaning = error.meaning;
    meaning[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(meaning[0])));
    const std::string row =
        "| " + std::to_string(error.number) + " | " + meaning + ". | " + error.whatToDo + " |\n";
    EXPECT_NE(readme.find(row), std::string::npos) << "missing:\n" << row;
  }
}

}  // namespace
}  // namespace bastidy
