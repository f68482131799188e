// .bastidy.toml: the keys, the errors that name file and line, and which
// file applies to a directory.
#include "engine/tree/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/fullscreen/interactive.h"
#include "tests/support/organizer_test_support.h"

namespace bastidy {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// ParseConfigFile works on text passed in, so nothing is read from disk. The path serves for
// messages and for the directory, which is "src" here. Comparing an optional with true or false
// also fails when it is unset, so each check proves the key was read.
TEST(ConfigFileTest, ReadsEveryKey) {
  ConfigFile config = ParseConfigFile(
      "dividers = true\nkeep-comments = false\nbackup = false\nexclude = [\"vendor\", \"*.inc\"]\n",
      "src/.bastidy.toml");
  EXPECT_EQ(config.dividers, true);
  EXPECT_EQ(config.keepComments, false);
  EXPECT_EQ(config.backup, false);
  EXPECT_EQ(config.exclude, (std::vector<std::string>{"vendor", "*.inc"}));
  EXPECT_EQ(config.directory, "src");
}

// One key sets two fields: backup says whether a backup is kept, appendBackupName which way it is
// named. A plain true or false leaves the second unset, so "no choice made" stays distinct from
// "replace-ext".
TEST(ConfigFileTest, BackupNamesTheWayBackupsAreNamed) {
  struct Case {
    const char* text;
    bool backup;
    std::optional<bool> append;
  };
  for (const Case& c :
       {Case{"backup = \"append\"", true, true}, Case{"backup = \"replace-ext\"", true, false},
        Case{"backup = true", true, std::nullopt}, Case{"backup = false", false, std::nullopt}}) {
    ConfigFile config = ParseConfigFile(c.text, ".bastidy.toml");
    EXPECT_EQ(config.backup, c.backup) << c.text;
    EXPECT_EQ(config.appendBackupName, c.append) << c.text;
  }
}

// Unset must not turn into false, or a file that leaves a key out would look as if it switched the
// option off. A path without a directory part gives ".", not an empty text.
TEST(ConfigFileTest, KeysNotGivenStayUnset) {
  ConfigFile config = ParseConfigFile("# nothing set\n", ".bastidy.toml");
  EXPECT_FALSE(config.dividers.has_value());
  EXPECT_FALSE(config.keepComments.has_value());
  EXPECT_FALSE(config.backup.has_value());
  EXPECT_TRUE(config.exclude.empty());
  EXPECT_EQ(config.directory, ".");
}

struct BadConfig {
  const char* name;
  const char* text;
  const char* message;  // what() starts with it
};

class BadConfigTest : public ::testing::TestWithParam<BadConfig> {};

// The parser has to throw. If it returns, FAIL records the failure and leaves the test body.
TEST_P(BadConfigTest, NamesFileAndLine) {
  try {
    ParseConfigFile(GetParam().text, "p/.bastidy.toml");
    FAIL() << "accepted";
  } catch (const ConfigError& error) {
    // Searching backwards from position 0 can match only at position 0, so this is a starts-with
    // check that lets a message go on after the expected text.
    EXPECT_EQ(std::string(error.what()).rfind(GetParam().message, 0), 0u) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadConfigTest,
    ::testing::Values(
        BadConfig{"UnknownKey", "dividers = true\n\ndivider = true\n",
                  "p/.bastidy.toml:3: unknown key \"divider\" (the keys are dividers, "
                  "keep-comments, backup and exclude)"},
        BadConfig{"TableIsUnknown", "[tool]\nx = 1\n", "p/.bastidy.toml:1: unknown key \"tool\""},
        BadConfig{"UnknownBackupName", "\nbackup = \"no\"\n",
                  "p/.bastidy.toml:2: backup must be true, false, \"replace-ext\" or \"append\""},
        BadConfig{"TextForFlag", "dividers = \"yes\"\n",
                  "p/.bastidy.toml:1: dividers must be true or false"},
        BadConfig{"NumberForFlag", "keep-comments = 1\n",
                  "p/.bastidy.toml:1: keep-comments must be true or false"},
        BadConfig{"ExcludeNotAList", "exclude = \"vendor\"\n",
                  "p/.bastidy.toml:1: exclude must be a list of patterns"},
        BadConfig{"ExcludeItemNotText", "exclude = [\n  \"a\",\n  3,\n]\n",
                  "p/.bastidy.toml:3: each exclude pattern must be a text"},
        BadConfig{"Syntax", "dividers = true\nbackup = \n", "p/.bastidy.toml:2: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigFinderTest, NearestDirectoryAboveWins) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.Path("a"));
  std::filesystem::create_directory(dir.Path("a/b"));
  std::filesystem::create_directory(dir.Path("a/b/c"));
  std::filesystem::create_directory(dir.Path("other"));
  WriteFile(dir.Path(".bastidy.toml"), "dividers = false\n");
  WriteFile(dir.Path("a/b/.bastidy.toml"), "dividers = true\n");

  ConfigFinder finder;
  auto deep = finder.ForFile(dir.Path("a/b/c/x.bas"));
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->dividers, true);
  // The directory as the system spells it (with "\\" on Windows).
  EXPECT_EQ(deep->directory, std::filesystem::path(dir.Path("a/b")).make_preferred().string());
  // Asking for the directory itself has to give the same result as asking for a file two levels
  // further down.
  EXPECT_EQ(finder.ForDirectory(dir.Path("a/b")), deep);
  auto top = finder.ForDirectory(dir.Path("a"));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->dividers, false);
  EXPECT_EQ(finder.ForFile(dir.Path("other/y.bas")), top);
}

TEST(ConfigFinderTest, EachFileIsReadOnce) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.Path("a"));
  WriteFile(dir.Path(".bastidy.toml"), "backup = false\n");
  ConfigFinder finder;
  auto first = finder.ForDirectory(dir.Path("a"));
  // The file now says true, but the finder has already read it and must go on answering false, so
  // one run sees one set of options.
  WriteFile(dir.Path(".bastidy.toml"), "backup = true\n");
  EXPECT_EQ(finder.ForDirectory(dir.Path("a")), first);
  EXPECT_EQ(finder.ForDirectory(dir.Path("a"))->backup, false);
}

// The second call matters: a failed read must not be remembered as "no file here", or later
// directories would quietly run with defaults.
TEST(ConfigFinderTest, BadFileIsAnErrorForEveryDirectoryBelow) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.Path("a"));
  WriteFile(dir.Path(".bastidy.toml"), "colour = true\n");
  ConfigFinder finder;
  EXPECT_THROW(finder.ForDirectory(dir.Path("a")), ConfigError);
  EXPECT_THROW(finder.ForDirectory(dir.Path("a")), ConfigError);
}

// The start directory need not hold the file itself: kept/below takes backup = false from kept.
// Without the key, a backup is kept and its name replaces the extension.
TEST(StartOptionsTest, FullScreenProgramTakesTheBackupKeyOfTheStartDirectory) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.Path("none"));
  std::filesystem::create_directory(dir.Path("kept"));
  std::filesystem::create_directory(dir.Path("kept/below"));
  WriteFile(dir.Path("kept/.bastidy.toml"), "backup = false\ndividers = true\n");
  EXPECT_TRUE(StartOptions(dir.Path("none")).keepBackup);
  OrganizeOptions options = StartOptions(dir.Path("kept/below"));
  EXPECT_FALSE(options.keepBackup);
  EXPECT_FALSE(options.useDividers);  // the question on the screen decides
  EXPECT_EQ(StartOptions(dir.Path("none")).backupStyle, BackupStyle::kReplaceExtension);
  std::filesystem::create_directory(dir.Path("lib"));
  // "append" sets two options at once: a backup is kept, and its name is appended.
  WriteFile(dir.Path("lib/.bastidy.toml"), "backup = \"append\"\n");
  options = StartOptions(dir.Path("lib"));
  EXPECT_TRUE(options.keepBackup);
  EXPECT_EQ(options.backupStyle, BackupStyle::kAppend);
}

}  // namespace
}  // namespace bastidy
