// Directory arguments: which names are sources, the walk and its order,
// exclude patterns and git's ignore rules.
#include "engine/tree/source_tree.h"

#include <git2.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/tree/exclude_rules.h"
#include "engine/tree/git_ignore.h"
#include "tests/support/organizer_test_support.h"

namespace bastidy {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// Only the last suffix decides, whatever its letter case: "a.b.bas" is a source, "a.bas.orig" is
// not.
TEST(SourceNameTest, BasicSuffixesInAnyCase) {
  for (const char* name : {"a.bas", "A.BAS", "x.Bi", "m.bm", "lib.INC", "a.b.bas"}) {
    EXPECT_TRUE(IsSourceName(name)) << name;
  }
  // A suffix alone is no source name: ".bas" has nothing before its dot. "a.basic" shows that the
  // suffix must match in full.
  for (const char* name :
       {"a.BAK", "temp.$$$", "a.bas.orig", "bas", ".bas", "a.txt", "a.basic", "README"}) {
    EXPECT_FALSE(IsSourceName(name)) << name;
  }
}

// Makes the directories on the way and writes a small file.
void Put(const ScratchDir& dir, const std::string& path) {
  std::string name = dir.Path(path);
  // The search starts behind the scratch directory's own path and its slash, so only directories
  // below it are made. For "b/c/x.BAK" the loop makes b, then b/c. The result of mkdir is ignored
  // because several files share a directory, which then exists already.
  for (size_t slash = name.find('/', dir.Path().size() + 1); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    ::mkdir(name.substr(0, slash).c_str(), 0755);
  }
  WriteFile(name, "PRINT 1\r\n");
}

// Cuts off the scratch directory and the slash after it, so results can be compared with fixed
// names. Every path must begin with that directory.
std::vector<std::string> Relative(const ScratchDir& dir, const std::vector<std::string>& paths) {
  std::vector<std::string> relative;
  for (const std::string& path : paths) relative.push_back(path.substr(dir.Path().size() + 1));
  return relative;
}

TEST(SourcesUnderTest, FindsSourcesInPathOrderSkippingHiddenDirectoriesAndOtherFiles) {
  ScratchDir dir;
  for (const char* path :
       {"z.bas", "b/two.BI", "b/one.bas", "a.inc", "b/c/deep.bm", "b/c/x.BAK", "b/temp.$$$",
        ".git/hook.bas", "b/.cache/y.bas", "notes.txt", ".hidden.bas"}) {
    Put(dir, path);
  }
  ::symlink("b/c", dir.Path("link-to-dir").c_str());
  ::symlink("z.bas", dir.Path("link.bas").c_str());
  ::symlink("missing.bas", dir.Path("dangling.bas").c_str());

  // Hidden directories are left out, but the hidden file .hidden.bas is taken. The order is that
  // of the whole path, not files before directories: "b/c/deep.bm" comes before "b/one.bas". The
  // link to a file is listed under its own name. The link to b/c is not entered, or deep.bm would
  // appear twice, and the dangling link is dropped without an error.
  EXPECT_EQ(Relative(dir, SourcesUnder(dir.Path(), {})),
            (std::vector<std::string>{".hidden.bas", "a.inc", "b/c/deep.bm", "b/one.bas",
                                      "b/two.BI", "link.bas", "z.bas"}));
}

// The callback returns true for a path to be skipped. For a directory this has to stop the walk
// from going in, rather than filter its files one by one afterwards.
TEST(SourcesUnderTest, SkippedDirectoryIsNotEntered) {
  ScratchDir dir;
  Put(dir, "keep/a.bas");
  Put(dir, "vendor/b.bas");
  Put(dir, "vendor/sub/c.bas");
  std::vector<std::string> asked;
  auto found = SourcesUnder(dir.Path(), [&](const std::string& path) {
    asked.push_back(path);
    return path.ends_with("/vendor");
  });
  EXPECT_EQ(Relative(dir, found), (std::vector<std::string>{"keep/a.bas"}));
  // Had the walk entered vendor, the callback would have been asked about paths containing
  // "vendor/".
  for (const std::string& path : asked) EXPECT_EQ(path.find("vendor/"), std::string::npos) << path;
}

// The names must come out as a user would write them: "." adds no "./" in front, and the slash in
// "sub/" is not doubled.
TEST(SourcesUnderTest, DotGivesNamesWithoutPrefixAndAMissingDirectoryIsError53) {
  ScratchDir dir;
  Put(dir, "sub/a.bas");
  // The current directory belongs to the whole process, so it is put back before the results are
  // checked. With a null buffer getcwd allocates the text, which is why it is freed below.
  char* here = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  auto found = SourcesUnder(".", {});
  auto fromSlash = SourcesUnder("sub/", {});
  ASSERT_EQ(::chdir(here), 0);
  std::free(here);
  EXPECT_EQ(found, (std::vector<std::string>{"sub/a.bas"}));
  EXPECT_EQ(fromSlash, (std::vector<std::string>{"sub/a.bas"}));
  // A missing start directory has to throw, since an empty list would look like a directory
  // without sources.
  try {
    SourcesUnder(dir.Path("missing"), {});
    FAIL() << "no error";
  } catch (const BasicError& error) {
    EXPECT_EQ(error.Number(), kFileNotFound);
  }
}

// Links with a source's name, the tree walked being "tree": what is listed
// and what is left out, and why.
struct LinkCase {
  const char* name;
  // The target is the text stored in the link, so a relative one counts from the directory holding
  // the link, not from the scratch directory.
  std::vector<std::pair<std::string, std::string>> links;  // path, target
  std::vector<std::string> listed;  // below the walked directory, besides a.bas and sub/b.bas
  // Compared without sorting, so the entries must stand in the order in which the walk reports
  // them.
  std::vector<std::pair<std::string, LeftOutLink::Reason>> leftOut;
  // Only the case that walks through a link changes this. Listed paths keep the name given here,
  // even if it is itself a link.
  std::string walked = "tree";
};

class SourcesUnderLinkTest : public ::testing::TestWithParam<LinkCase> {};

// Each case starts from the same files and adds its own links. The tree holds a hidden directory
// and a file without a source name as link targets, and tree2 is a neighbour whose name begins
// like the walked one.
TEST_P(SourcesUnderLinkTest, ListsLinksThatStayWithinTheTree) {
  const LinkCase& c = GetParam();
  ScratchDir dir;
  for (const char* path : {"tree/a.bas", "tree/sub/b.bas", "tree/.hidden/h.bas", "tree/data.txt",
                           "outside/victim", "outside/v.bas", "tree2/c.bas"}) {
    Put(dir, path);
  }
  // Link takes the target first, while the pairs hold the path first.
  for (const auto& [path, target] : c.links) dir.Link(target, path);
  std::vector<LeftOutLink> leftOut;
  std::vector<std::string> found = SourcesUnder(dir.Path(c.walked), {}, &leftOut);
  std::vector<std::string> expected;
  // These two are real files and must be found in every case, whatever the links do. Sorting
  // afterwards lets a case list its links without regard to where these fall.
  for (const char* path : {"a.bas", "sub/b.bas"}) expected.push_back(c.walked + "/" + path);
  for (const std::string& path : c.listed) expected.push_back(c.walked + "/" + path);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Relative(dir, found), expected);
  std::vector<std::pair<std::string, LeftOutLink::Reason>> left;
  for (const LeftOutLink& link : leftOut) {
    left.emplace_back(link.path.substr(dir.Path(c.walked).size() + 1), link.reason);
  }
  EXPECT_EQ(left, c.leftOut);
}

using Reason = LeftOutLink::Reason;

// What counts is where a chain ends. tree/out.bas leads to sub/out-hop.bas and from there to
// outside/v.bas, so both are left out. tree/back.bas passes through outside but ends at
// tree/data.txt, so it is listed. The link's own name makes it a source, not its target's, so
// t.bas may lead to data.txt. For tree/near.bas a plain comparison of leading text would go wrong,
// as "tree2/c.bas" also starts with "tree".
INSTANTIATE_TEST_SUITE_P(
    Links, SourcesUnderLinkTest,
    ::testing::Values(
        LinkCase{"OutToAFileWithoutASourceName",
                 {{"tree/evil.bas", "../outside/victim"}},
                 {},
                 {{"evil.bas", Reason::kLeadsOut}}},
        LinkCase{"OutByAnAbsoluteName",
                 {{"tree/sub/abs.bas", "/etc/passwd"}},
                 {},
                 {{"sub/abs.bas", Reason::kLeadsOut}}},
        LinkCase{"OutToASiblingWhoseNameStartsAlike",
                 {{"tree/near.bas", "../tree2/c.bas"}},
                 {},
                 {{"near.bas", Reason::kLeadsOut}}},
        LinkCase{"InToAFileBesideAndAbove",
                 {{"tree/l.bas", "a.bas"}, {"tree/sub/up.bas", "../a.bas"}},
                 {"l.bas", "sub/up.bas"},
                 {}},
        LinkCase{"InToFilesAWalkWouldNotTake",
                 {{"tree/t.bas", "data.txt"}, {"tree/h.bas", ".hidden/h.bas"}},
                 {"h.bas", "t.bas"},
                 {}},
        LinkCase{"DanglingAndLooping",
                 {{"tree/gone.bas", "missing.bas"},
                  {"tree/loop.bas", "loop2.bas"},
                  {"tree/loop2.bas", "loop.bas"}},
                 {},
                 {{"gone.bas", Reason::kLeadsNowhere},
                  {"loop.bas", Reason::kLeadsNowhere},
                  {"loop2.bas", Reason::kLeadsNowhere}}},
        LinkCase{"ChainsCountWhereTheyEnd",
                 {{"tree/in.bas", "sub/hop.bas"},
                  {"tree/sub/hop.bas", "b.bas"},
                  {"tree/out.bas", "sub/out-hop.bas"},
                  {"tree/sub/out-hop.bas", "../../outside/v.bas"},
                  {"tree/back.bas", "../outside/back.bas"},
                  {"outside/back.bas", "../tree/data.txt"}},
                 {"back.bas", "in.bas", "sub/hop.bas"},
                 {{"out.bas", Reason::kLeadsOut}, {"sub/out-hop.bas", Reason::kLeadsOut}}},
        LinkCase{"LinksToDirectoriesAreNeitherEnteredNorSaid",
                 {{"tree/dir.bas", "sub"}, {"tree/outdir", "../outside"}},
                 {},
                 {}},
        // The walked directory named through a link: within is within what
        // it leads to.
        LinkCase{
            "WalkedThroughALink",
            {{"walked", "tree"}, {"tree/l.bas", "a.bas"}, {"tree/evil.bas", "../outside/v.bas"}},
            {"l.bas"},
            {{"evil.bas", Reason::kLeadsOut}},
            "walked"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both links would be reported as left out if the callback did not skip them, so a skipped path
// must produce no message. The callback also returns true for the walked directory's own path, yet
// a.bas is found: the start directory is not subject to skipping.
TEST(SourcesUnderTest, SkippedLinksAreNeitherListedNorSaid) {
  ScratchDir dir;
  Put(dir, "tree/a.bas");
  dir.Link("../outside/v.bas", "tree/evil.bas");
  dir.Link("missing.bas", "tree/gone.bas");
  std::vector<LeftOutLink> leftOut;
  auto found = SourcesUnder(
      dir.Path("tree"), [](const std::string& path) { return !path.ends_with("/a.bas"); },
      &leftOut);
  EXPECT_EQ(Relative(dir, found), (std::vector<std::string>{"tree/a.bas"}));
  EXPECT_TRUE(leftOut.empty());
}

struct ExcludeCase {
  std::vector<std::string> patterns;
  std::string path;  // below the base
  bool excluded;
};

class ExcludeRulesTest : public ::testing::TestWithParam<ExcludeCase> {};

// The base and the paths are plain absolute names that the test never creates, so a match must not
// depend on the files existing.
TEST_P(ExcludeRulesTest, MatchesNamesAnywhereAndPathsFromTheBase) {
  const ExcludeCase& c = GetParam();
  ExcludeRules rules("/base/dir", c.patterns);
  EXPECT_EQ(rules.Excludes("/base/dir/" + c.path), c.excluded) << c.path;
}

INSTANTIATE_TEST_SUITE_P(Patterns, ExcludeRulesTest,
                         ::testing::Values(ExcludeCase{{"vendor"}, "vendor/a.bas", true},
                                           ExcludeCase{{"vendor"}, "src/vendor/lib/a.bas", true},
                                           ExcludeCase{{"vendor"}, "src/vendors/a.bas", false},
                                           ExcludeCase{{"*_gen.bas"}, "src/x_gen.bas", true},
                                           ExcludeCase{{"*_gen.bas"}, "src/x_gen.bi", false},
                                           ExcludeCase{{"lib/old"}, "lib/old/a.bas", true},
                                           ExcludeCase{{"lib/old"}, "src/lib/old/a.bas", false},
                                           ExcludeCase{{"./lib/old/"}, "lib/old/a.bas", true},
                                           ExcludeCase{{"lib/*.bas"}, "lib/a.bas", true},
                                           ExcludeCase{{"lib/*.bas"}, "lib/sub/a.bas", false},
                                           ExcludeCase{{"[ab].bas"}, "b.bas", true},
                                           ExcludeCase{{"x.bas", "y.bas"}, "y.bas", true},
                                           ExcludeCase{{}, "a.bas", false}));

TEST(ExcludeRulesTest, OutsideTheBaseOnlyTheNameCounts) {
  ExcludeRules rules("/base/dir", {"*_gen.bas", "other/*"});
  EXPECT_TRUE(rules.Excludes("/elsewhere/x_gen.bas"));
  EXPECT_FALSE(rules.Excludes("/base/other/a.bas"));
}

TEST(ExcludeRulesTest, RelativePathsAreTakenFromTheCurrentDirectory) {
  ScratchDir dir;
  char* here = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  // Both the base and the paths are relative here, so the questions are asked while the scratch
  // directory is current. The answers are kept and checked after the way back.
  ExcludeRules rules(".", {"lib/old"});
  bool inside = rules.Excludes("lib/old/a.bas");
  bool outside = rules.Excludes("lib/new/a.bas");
  ASSERT_EQ(::chdir(here), 0);
  std::free(here);
  EXPECT_TRUE(inside);
  EXPECT_FALSE(outside);
}

TEST(GitIgnoreTest, FollowsTheIgnoreFilesOfTheWorkTree) {
  ScratchDir dir;
  // libgit2 must be initialised before any other call to it. The repository is needed only on
  // disk, to make the directory a work tree, so its handle is freed at once.
  git_libgit2_init();
  git_repository* repository = nullptr;
  ASSERT_EQ(git_repository_init(&repository, dir.Path().c_str(), 0), 0);
  git_repository_free(repository);
  WriteFile(dir.Path(".gitignore"), "build/\n*_gen.bas\n");
  Put(dir, "src/a.bas");
  Put(dir, "src/b_gen.bas");
  Put(dir, "build/c.bas");
  Put(dir, "src/.gitignore");
  // Replaces the line of BASIC that Put has just written; Put was called to make sure the
  // directory exists.
  WriteFile(dir.Path("src/.gitignore"), "local.bas\n");
  Put(dir, "src/local.bas");

  GitIgnore ignore;
  // The walk may start below the top of the work tree: b_gen.bas is ignored by the file at the
  // top, local.bas by the one in src. The last check asks about the directory build itself, which
  // the pattern "build/" names, so a walk can skip it whole.
  const std::string root = dir.Path("src");
  EXPECT_FALSE(ignore.Ignores(root, dir.Path("src/a.bas")));
  EXPECT_TRUE(ignore.Ignores(root, dir.Path("src/b_gen.bas")));
  EXPECT_TRUE(ignore.Ignores(root, dir.Path("src/local.bas")));
  EXPECT_TRUE(ignore.Ignores(dir.Path(), dir.Path("build")));
}

// An ignore file alone is not enough: without a repository, the pattern that would match a.bas has
// no effect, and asking is not an error.
TEST(GitIgnoreTest, OutsideAnyWorkTreeNothingIsIgnored) {
  ScratchDir dir;
  WriteFile(dir.Path(".gitignore"), "*.bas\n");
  Put(dir, "a.bas");
  GitIgnore ignore;
  EXPECT_FALSE(ignore.Ignores(dir.Path(), dir.Path("a.bas")));
}

}  // namespace
}  // namespace bastidy
