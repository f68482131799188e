/*
 * Checks how a directory search matches names against a mask, and which entries it gives, in what
 * order and with what attributes. The searches look in the process's current directory, so the
 * tests enter a scratch tree or another directory first. FindFirst starts a search, FindNext goes
 * on with it, and both leave their result in the one record that LastSearchRecord gives. SearchAll
 * runs this sequence to its end and collects the records.
 */
#include "platform/directory_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/platform/unprivileged.h"
#include "tests/support/scratch_dir.h"

namespace bastidy {
namespace {

TEST(MatchesMaskTest, DosWildcardsWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"PROG.BAS", "*.BAS", true},
      {"prog.bas", "*.BAS", true},
      {"Prog.Bas", "*.bas", true},
      {"PROG.BAK", "*.BAS", false},
      {"PROG.BAS", "P?OG.*", true},
      {"PG.BAS", "P?OG.*", false},
      {"README", "*.*", true},
      {"..", "*.*", true},
      {"a.tar.gz", "*.*", true},
      {"prog", "prog.*", true},
      {"prog.bas", "prog", false},
      {"README", "READ*", true},
      {"README", "*.BAS", false},
      {"aXbXc", "a*b*c", true},
      {"abcd", "a*c", false},
      {"mississippi", "*sip*", true},
      {"x", "", false},
      {"abc", "???", true},
      {"ab", "???", false},
      {"caf\xC3\xA9.bas", "*.BAS", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " against " << c.mask;
  }
}

// Every match of one search, name to attribute, and the names in order.
struct Listing {
  std::vector<std::string> order;
  std::map<std::string, int> attributes;
};

Listing SearchAll(const std::string& mask, int attributes) {
  Listing listing;
  for (int status = FindFirst(mask, attributes); status == 0; status = FindNext()) {
    // The name is copied at each step, because the next call changes the record.
    listing.order.push_back(LastSearchRecord().name);
    listing.attributes[LastSearchRecord().name] = LastSearchRecord().attribute;
  }
  return listing;
}

class DirectorySearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.Dir("sub");
    tree.File("a.bas");
    tree.File(".secret");
    tree.Dir(".git");
    tree.Link("sub", "to-sub");
    tree.Link("a.bas", "to-file");
    tree.Link("nowhere", "dangling");
    tree.Fifo("pipe");
  }
  ScratchDir tree{ScratchDir::kEnter};
};

TEST_F(DirectorySearchTest, ParentComesFirstThenDirectoriesAndFilesFollowingLinks) {
  Listing listing = SearchAll("*.*", 0x31);
  ASSERT_FALSE(listing.order.empty());
  EXPECT_EQ(listing.order.front(), "..");
  std::map<std::string, int> expected = {
      {"..", 0x10}, {"sub", 0x10}, {"to-sub", 0x10}, {"a.bas", 0x20}, {"to-file", 0x20}};
  EXPECT_EQ(listing.attributes, expected) << "no '.', no hidden names, no broken link, no FIFO";
  // The map folds a name listed twice into one entry; the length of order would show it.
  EXPECT_EQ(listing.order.size(), expected.size());
}

// Names compare as if in capitals, where "_" comes after "Z": "ab.bas" precedes "a_b.bas". Digits
// compare one by one, so "B10" precedes "b2". "PROG.BAS" and "Prog.bas" are equal in capitals, so
// their bytes decide; the tree needs a case-sensitive file system to hold both.
TEST(DirectorySearchOrderTest, MatchesComeInNameOrderWithoutRegardToCase) {
  ScratchDir tree{ScratchDir::kEnter};
  for (const char* name : {"Zeta.bas", "alpha.BAS", "_tools.bas", "a_b.bas", "ab.bas", "b2.bas",
                           "B10.bas", "Prog.bas", "PROG.BAS"}) {
    tree.File(name);
  }
  tree.Dir("Sub");
  tree.Dir("lib");
  const std::vector<std::string> expected = {"..",       "ab.bas", "alpha.BAS", "a_b.bas",
                                             "B10.bas",  "b2.bas", "lib",       "PROG.BAS",
                                             "Prog.bas", "Sub",    "Zeta.bas",  "_tools.bas"};
  EXPECT_EQ(SearchAll("*.*", 0x31).order, expected);
  // A mask keeps the order of what it leaves.
  EXPECT_EQ(SearchAll("*.bas", 0x21).order,
            (std::vector<std::string>{"ab.bas", "alpha.BAS", "a_b.bas", "B10.bas", "b2.bas",
                                      "PROG.BAS", "Prog.bas", "Zeta.bas", "_tools.bas"}));
}

// 0x33 adds the bit 0x02 to 0x31. It lets in names with a leading dot and shows in their
// attributes: 0x20 + 0x02 = 0x22 for the file, 0x10 + 0x02 = 0x12 for the directory.
TEST_F(DirectorySearchTest, SearchAttributesChooseHiddenNamesAndDirectories) {
  Listing withHidden = SearchAll("*.*", 0x33);
  EXPECT_EQ(withHidden.attributes[".secret"], 0x22);
  EXPECT_EQ(withHidden.attributes[".git"], 0x12);
  EXPECT_EQ(withHidden.attributes.count("."), 0u);

  // Without the bit 0x10 the directories, the link to one and ".." drop out.
  Listing filesOnly = SearchAll("*.*", 0x21);
  std::map<std::string, int> files = {{"a.bas", 0x20}, {"to-file", 0x20}};
  EXPECT_EQ(filesOnly.attributes, files);
}

TEST_F(DirectorySearchTest, MaskSelectsNamesAndNoMatchFailsWithEmptyRecord) {
  Listing bas = SearchAll("*.BAS", 0x31);
  EXPECT_EQ(bas.order, std::vector<std::string>{"a.bas"});

  EXPECT_EQ(FindFirst("*.xyz", 0x31), kDosNoMoreFiles);
  EXPECT_EQ(LastSearchRecord().name, "");
  ASSERT_EQ(FindFirst("a.*", 0x31), 0);
  EXPECT_EQ(LastSearchRecord().name, "a.bas");
  EXPECT_NE(FindNext(), 0);
  EXPECT_EQ(LastSearchRecord().name, "") << "a failed call leaves no name";
  EXPECT_NE(FindNext(), 0) << "the search stays at its end";
}

TEST_F(DirectorySearchTest, RootHasNoParentEntry) {
  ASSERT_EQ(chdir("/"), 0);
  Listing listing = SearchAll("*.*", 0x31);
  EXPECT_FALSE(listing.order.empty());
  EXPECT_EQ(listing.attributes.count(".."), 0u);
  EXPECT_EQ(listing.attributes.count("tmp"), 1u);
}

TEST_F(DirectorySearchTest, UnwritableFileIsReadOnlyAndUnreadableDirectoryGivesItsParent) {
  tree.File("ro.bas");
  chmod(tree.Path("ro.bas").c_str(), 0444);
  tree.Dir("blind");
  tree.File("blind/unseen.bas");
  tree.Restrict("blind", 0311);
  // Root would pass over the permission bits, so the searches run in a child without its
  // privileges, which reports in one text. Mode 0311 lets it enter "blind" but not read the names
  // there.
  std::optional<std::string> seen = RunUnprivileged([&] {
    std::string text = std::to_string(SearchAll("ro.bas", 0x31).attributes["ro.bas"]);
    if (chdir("blind") != 0) return text + " cannot enter";
    Listing all = SearchAll("*.*", 0x31);
    if (all.order.empty()) return text + " nothing";
    text += " " + std::to_string(all.order.size()) + ":" + all.order.front() + "/" +
            std::to_string(all.attributes[".."] & kAttributeDirectory);
    // Without directories in the search (or with a mask that leaves out
    // ".."), nothing can be offered.
    text += " " + std::to_string(FindFirst("*.*", 0x21));
    text += " " + std::to_string(FindFirst("*.bas", 0x31));
    return text;
  });
  if (!seen) GTEST_SKIP() << "cannot run a child without root's privileges here";
  // 33 is 0x20 + 0x01, for the file without write permission. "1:../16" is the single entry ".."
  // with its directory bit, and each 3 is the status of a search that cannot offer it.
  EXPECT_EQ(*seen, "33 1:../16 3 3");
}

}  // namespace
}  // namespace bastidy
