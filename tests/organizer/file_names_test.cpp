/*
 * Checks how the source, backup and work file names follow from the name chosen, and how a
 * symbolic link leads to its file. The name cases come from a table of strings; the link cases use
 * real files in a scratch directory.
 */
#include "organizer/file_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/organizer/organizer_test_support.h"

namespace bastidy {
namespace {

struct NameCase {
  std::string chosen;
  std::string source;
  std::string backup;
  std::string work;
};

class FileNamesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNamesTest, DerivesSourceBackupAndWorkFile) {
  const NameCase& c = GetParam();
  EXPECT_EQ(SourceNameOf(c.chosen), c.source);
  // Backup and work names start from the expected source name, not the chosen one, so README
  // reaches README.BAK by way of README.bas.
  EXPECT_EQ(BackupNameOf(c.source), c.backup);
  EXPECT_EQ(WorkFileNameOf(c.source), c.work);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNamesTest,
    ::testing::Values(NameCase{"PROG.BAS", "PROG.BAS", "PROG.BAK", "temp.$$$"},
                      NameCase{"README", "README.bas", "README.BAK", "temp.$$$"},
                      NameCase{"MAKEFILE", "MAKEFILE.bas", "MAKEFILE.BAK", "temp.$$$"},
                      NameCase{"a.x.bas", "a.x.bas", "a.x.BAK", "temp.$$$"},
                      NameCase{"a.y.bas", "a.y.bas", "a.y.BAK", "temp.$$$"},
                      NameCase{"X.BAK", "X.BAK", "X.BAK", "temp.$$$"},
                      NameCase{"src/prog.bas", "src/prog.bas", "src/prog.BAK", "src/temp.$$$"},
                      // A "." in a directory name is not the file's.
                      NameCase{"v1.2/README", "v1.2/README.bas", "v1.2/README.BAK",
                               "v1.2/temp.$$$"},
                      NameCase{"/abs/p.bas", "/abs/p.bas", "/abs/p.BAK", "/abs/temp.$$$"}));

TEST(TargetOfTest, FollowsASymbolicLinkToItsFile) {
  testing::ScratchDir dir;
  ASSERT_EQ(::mkdir(dir.Path("real").c_str(), 0755), 0);
  testing::WriteFile(dir.Path("real/prog.bas"), "x");
  // The relative target is resolved from the link's own directory, not from the working directory.
  ASSERT_EQ(::symlink("real/prog.bas", dir.Path("link.bas").c_str()), 0);
  std::string target = TargetOf(dir.Path("link.bas"));
  // "/real/prog.bas" is 14 characters long; the directory in front of it is left uncompared.
  EXPECT_EQ(target.substr(target.size() - 14), "/real/prog.bas");
  EXPECT_EQ(TargetOf(dir.Path("real/prog.bas")), dir.Path("real/prog.bas"));
  // A name with no file behind it comes back unchanged.
  EXPECT_EQ(TargetOf(dir.Path("none.bas")), dir.Path("none.bas"));
}

}  // namespace
}  // namespace bastidy
