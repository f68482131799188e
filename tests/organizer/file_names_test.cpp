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
  EXPECT_EQ(BackupNameOf(c.source), c.backup);
  EXPECT_EQ(TempFileNameFor(c.source, "4711-k3x9qz"), c.work);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNamesTest,
    ::testing::Values(
        NameCase{"PROG.BAS", "PROG.BAS", "PROG.BAK", "temp-4711-k3x9qz.$$$"},
        NameCase{"README", "README.bas", "README.BAK", "temp-4711-k3x9qz.$$$"},
        NameCase{"MAKEFILE", "MAKEFILE.bas", "MAKEFILE.BAK", "temp-4711-k3x9qz.$$$"},
        NameCase{"a.x.bas", "a.x.bas", "a.x.BAK", "temp-4711-k3x9qz.$$$"},
        NameCase{"a.y.bas", "a.y.bas", "a.y.BAK", "temp-4711-k3x9qz.$$$"},
        NameCase{"X.BAK", "X.BAK", "X.BAK", "temp-4711-k3x9qz.$$$"},
        NameCase{"src/prog.bas", "src/prog.bas", "src/prog.BAK", "src/temp-4711-k3x9qz.$$$"},
        // A "." in a directory name is not the file's.
        NameCase{"v1.2/README", "v1.2/README.bas", "v1.2/README.BAK", "v1.2/temp-4711-k3x9qz.$$$"},
        NameCase{"/abs/p.bas", "/abs/p.bas", "/abs/p.BAK", "/abs/temp-4711-k3x9qz.$$$"}));

TEST(TempFileNameTest, EveryRunGetsANameOfItsOwnThatLaterRunsRecognise) {
  std::string first = TempFileNameFor("src/p.bas", NewRunTag());
  std::string second = TempFileNameFor("src/p.bas", NewRunTag());
  EXPECT_NE(first, second);
  EXPECT_EQ(first.substr(0, 4 + TempFilePrefix.size()), "src/temp-");
  for (const std::string& name : {first, second}) {
    EXPECT_TRUE(IsTempFileName(FileNameOf(name))) << name;
    EXPECT_TRUE(IsTempBackupName(FileNameOf(TempBackupNameOf(name)))) << name;
    EXPECT_FALSE(IsTempFileName(FileNameOf(TempBackupNameOf(name)))) << name;
  }
}

TEST(TempFileNameTest, OnlyThatFormIsTakenForAWorkFile) {
  struct Case {
    std::string name;
    bool work;
  };
  for (const Case& c : {Case{"temp-4711-k3x9qz.$$$", true}, Case{"temp-1-000000.$$$", true},
                        Case{"temp.$$$", false}, Case{"temp-4711-k3x9q.$$$", false},
                        Case{"temp-4711-k3x9qzz.$$$", false}, Case{"temp--k3x9qz.$$$", false},
                        Case{"temp-47a1-k3x9qz.$$$", false}, Case{"temp-4711-K3X9QZ.$$$", false},
                        Case{"temp-4711-k3x9qz.$$$.bas", false},
                        Case{"xtemp-4711-k3x9qz.$$$", false}, Case{"temp-4711-k3x9qz", false}}) {
    EXPECT_EQ(IsTempFileName(c.name), c.work) << c.name;
  }
}

TEST(TargetOfTest, FollowsASymbolicLinkToItsFile) {
  testing::ScratchDir dir;
  ASSERT_EQ(::mkdir(dir.Path("real").c_str(), 0755), 0);
  testing::WriteFile(dir.Path("real/prog.bas"), "x");
  ASSERT_EQ(::symlink("real/prog.bas", dir.Path("link.bas").c_str()), 0);
  std::string target = TargetOf(dir.Path("link.bas"));
  EXPECT_EQ(target.substr(target.size() - 14), "/real/prog.bas");
  EXPECT_EQ(TargetOf(dir.Path("real/prog.bas")), dir.Path("real/prog.bas"));
  EXPECT_EQ(TargetOf(dir.Path("none.bas")), dir.Path("none.bas"));
}

}  // namespace
}  // namespace bastidy
