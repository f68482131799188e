/*
 * Checks how the names an organizing run works with follow from the one the user chose: the
 * source, its backup, the work file and the backup of that work file. The table tests are pure
 * string work and touch no disk. Off Windows, further tests build real files in a scratch
 * directory, because picking a source among names that differ only in letter case and following a
 * symbolic link both depend on what is there. FindSource reports its choice, and ResolveSourceName
 * must either agree with it or throw.
 */
#include "engine/job/file_names.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "tests/support/organizer_test_support.h"
#include "text/errors.h"

namespace bastidy {
namespace {

struct NameCase {
  std::string chosen;
  std::string source;
  std::string backup;
  std::string work;
};

// Instantiated once for names that hold everywhere and, on Windows, a second time for backslash
// and drive names, so the expectations below must suit both tables.
class FileNamesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNamesTest, DerivesSourceBackupAndWorkFile) {
  const NameCase& c = GetParam();
  EXPECT_EQ(SourceNameOf(c.chosen), c.source);
  // The backup comes from the source name, not the chosen one: "README" first becomes
  // "README.bas", and only then does its extension give way to "README.BAK".
  EXPECT_EQ(BackupNameOf(c.source), c.backup);
  // With the tag fixed the result is predictable: only the directory of the source survives, so
  // "src/prog.bas" gives "src/temp-4711-k3x9qz.$$$".
  EXPECT_EQ(TempFileNameFor(c.source, "4711-k3x9qz"), c.work);
}

// A name whose last part holds a dot is kept as it is, otherwise ".bas" is added. Only the last
// extension is replaced for the backup, so "a.x.bas" and "a.y.bas" keep separate backups.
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
  // Both tags are drawn in the same process, so a tag that is constant per process would fail
  // here.
  EXPECT_NE(first, second);
  // The 4 is the length of "src/", which keeps the work file in the directory of its source.
  EXPECT_EQ(first.substr(0, 4 + TempFilePrefix.size()), "src/temp-");
  for (const std::string& name : {first, second}) {
    EXPECT_TRUE(IsTempFileName(FileNameOf(name))) << name;
    EXPECT_TRUE(IsTempBackupName(FileNameOf(TempBackupNameOf(name)))) << name;
    // The two recognisers must not overlap: the backup of a work file may not pass for a work file
    // itself.
    EXPECT_FALSE(IsTempFileName(FileNameOf(TempBackupNameOf(name)))) << name;
  }
}

TEST(TempFileNameTest, OnlyThatFormIsTakenForAWorkFile) {
  struct Case {
    std::string name;
    bool work;
  };
  // The accepted form is "temp-", one or more digits, "-", exactly six lower-case letters or
  // digits, then ".$$$" at the very end. The rejected names each break one part of it, such as
  // five or seven characters in place of six, or no digits at all.
  for (const Case& c : {Case{"temp-4711-k3x9qz.$$$", true}, Case{"temp-1-000000.$$$", true},
                        Case{"temp.$$$", false}, Case{"temp-4711-k3x9q.$$$", false},
                        Case{"temp-4711-k3x9qzz.$$$", false}, Case{"temp--k3x9qz.$$$", false},
                        Case{"temp-47a1-k3x9qz.$$$", false}, Case{"temp-4711-K3X9QZ.$$$", false},
                        Case{"temp-4711-k3x9qz.$$$.bas", false},
                        Case{"xtemp-4711-k3x9qz.$$$", false}, Case{"temp-4711-k3x9qz", false}}) {
    EXPECT_EQ(IsTempFileName(c.name), c.work) << c.name;
  }
}

#ifdef _WIN32
// Windows names may end their directory part in "\\" or a drive's ":".
INSTANTIATE_TEST_SUITE_P(
    WindowsNames, FileNamesTest,
    ::testing::Values(NameCase{"C:\\src\\prog.bas", "C:\\src\\prog.bas", "C:\\src\\prog.BAK",
                               "C:\\src\\temp-4711-k3x9qz.$$$"},
                      NameCase{"D:\\v1.2\\README", "D:\\v1.2\\README.bas", "D:\\v1.2\\README.BAK",
                               "D:\\v1.2\\temp-4711-k3x9qz.$$$"},
                      NameCase{"D:PROG", "D:PROG.bas", "D:PROG.BAK", "D:temp-4711-k3x9qz.$$$"}));
#else
// Letter case counts in these names, as on POSIX file systems.
struct TwinCase {
  // Also serves as the test's name suffix, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::vector<std::string> files;  // "/" at the end makes a directory
  std::string chosen;
  std::string source;  // "" when no single file can be meant
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name in failure
// messages.
void PrintTo(const TwinCase& c, std::ostream* os) {
  *os << c.name;
}

class FindSourceTest : public ::testing::TestWithParam<TwinCase> {};

TEST_P(FindSourceTest, PicksTheBasTwinInAnyLetterCase) {
  const TwinCase& c = GetParam();
  testing::ScratchDir dir;
  // Made for every case, so a table entry can put files in "sub/" but must not list "sub/" itself:
  // the second mkdir would fail.
  ASSERT_EQ(::mkdir(dir.Path("sub").c_str(), 0755), 0);
  for (const std::string& file : c.files) {
    if (file.ends_with("/")) {
      ASSERT_EQ(::mkdir(dir.Path(file).c_str(), 0755), 0);
    } else {
      testing::WriteFile(dir.Path(file), "x");
    }
  }
  SourceChoice choice = FindSource(dir.Path(c.chosen));
  EXPECT_EQ(choice.name, c.source.empty() ? "" : dir.Path(c.source));
  if (c.source.empty()) {
    try {
      ResolveSourceName(dir.Path(c.chosen));
      ADD_FAILURE() << "no error";
    } catch (const BasicError& error) {
      EXPECT_EQ(error.Number(), kFileNotFound);
      // When several twins compete, as MAKEFILE.BAS and MAKEFILE.Bas do without a MAKEFILE.bas,
      // the error text has to mention each one reported.
      for (const std::string& twin : choice.twins) {
        EXPECT_NE(error.Explanation().find(twin), std::string::npos) << error.Explanation();
      }
    }
  } else {
    // The resolved file need not exist: with only MAKEFILE present, the answer is still
    // MAKEFILE.bas and no error is thrown.
    EXPECT_EQ(ResolveSourceName(dir.Path(c.chosen)), dir.Path(c.source));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Twins, FindSourceTest,
    ::testing::Values(
        TwinCase{"ExactTwin", {"MAKEFILE", "MAKEFILE.bas"}, "MAKEFILE", "MAKEFILE.bas"},
        TwinCase{"UpperCaseTwin", {"MAKEFILE", "MAKEFILE.BAS"}, "MAKEFILE", "MAKEFILE.BAS"},
        TwinCase{"MixedCaseTwin", {"MAKEFILE.bAs"}, "MAKEFILE", "MAKEFILE.bAs"},
        TwinCase{"ExactOneWinsAmongSeveral",
                 {"MAKEFILE.BAS", "MAKEFILE.bas", "MAKEFILE.Bas"},
                 "MAKEFILE",
                 "MAKEFILE.bas"},
        TwinCase{"SeveralWithoutTheExactOne", {"MAKEFILE.BAS", "MAKEFILE.Bas"}, "MAKEFILE", ""},
        TwinCase{"NoTwinKeepsTheAppendedName", {"MAKEFILE"}, "MAKEFILE", "MAKEFILE.bas"},
        // The name itself keeps its case, the extension has three letters,
        // and a directory is no twin.
        TwinCase{"OnlyTheExtensionMayDiffer",
                 {"makefile.BAS", "MAKEFILE.BASIC", "MAKEFILEX.BAS", "MAKEFILE.BA"},
                 "MAKEFILE",
                 "MAKEFILE.bas"},
        TwinCase{
            "DirectoryIsNoTwin", {"MAKEFILE.BAS/", "MAKEFILE.Bas"}, "MAKEFILE", "MAKEFILE.Bas"},
        TwinCase{"InItsOwnDirectory",
                 {"MAKEFILE.BAS", "sub/MAKEFILE.Bas"},
                 "sub/MAKEFILE",
                 "sub/MAKEFILE.Bas"},
        TwinCase{"NameWithDotIsTakenAsItIs", {"PROG.BAS"}, "prog.x", "prog.x"}),
    [](const ::testing::TestParamInfo<TwinCase>& info) { return info.param.name; });

TEST(TargetOfTest, FollowsASymbolicLinkToItsFile) {
  testing::ScratchDir dir;
  ASSERT_EQ(::mkdir(dir.Path("real").c_str(), 0755), 0);
  testing::WriteFile(dir.Path("real/prog.bas"), "x");
  // A relative link target is read from the link's own directory, so this works whatever the
  // current directory is.
  ASSERT_EQ(::symlink("real/prog.bas", dir.Path("link.bas").c_str()), 0);
  std::string target = TargetOf(dir.Path("link.bas"));
  // 14 is the length of "/real/prog.bas". Comparing just the tail leaves room for a scratch
  // directory whose own path is spelled differently once resolved.
  EXPECT_EQ(target.substr(target.size() - 14), "/real/prog.bas");
  EXPECT_EQ(TargetOf(dir.Path("real/prog.bas")), dir.Path("real/prog.bas"));
  // A missing file is no error here; its path comes back unchanged, like that of a plain file.
  EXPECT_EQ(TargetOf(dir.Path("none.bas")), dir.Path("none.bas"));
}
#endif

}  // namespace
}  // namespace bastidy
