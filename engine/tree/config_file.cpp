/*
 * Turns TOML text into settings and finds the file that governs a source. ForFile cuts a name down
 * to its directory for ForDirectory, which climbs from parent to parent until it meets a directory
 * already answered or one that holds the file. A file found is read whole, parsed, and remembered
 * for the directories passed on the way. A syntax error, an unknown key or a value of the wrong
 * kind ends the parse with a ConfigError that starts with file and line. The map of answers has no
 * lock, so one finder serves one thread at a time.
 */
#include "engine/tree/config_file.h"

#include <toml++/toml.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace bastidy {

namespace {

std::string Where(const std::string& path, const toml::source_region& region) {
  return path + ":" + std::to_string(region.begin.line) + ": ";
}

std::optional<bool> BoolSetting(const toml::node& value, std::string_view key,
                                const std::string& path) {
  if (const auto* flag = value.as_boolean()) return flag->get();
  throw ConfigError(Where(path, value.source()) + std::string(key) + " must be true or false");
}

// backup = true or false, or the way backups are named, which keeps them.
void ReadBackupSetting(const toml::node& value, const std::string& path, ConfigFile& config) {
  if (const auto* flag = value.as_boolean()) {
    config.backup = flag->get();
    return;
  }
  // as_string gives null for a value of another type, so a number or a list falls through to the
  // error below, as an unlisted text does.
  const auto* text = value.as_string();
  if (text && (text->get() == "append" || text->get() == "replace-ext")) {
    config.backup = true;
    config.appendBackupName = text->get() == "append";
    return;
  }
  throw ConfigError(Where(path, value.source()) +
                    "backup must be true, false, \"replace-ext\" or \"append\"");
}

std::vector<std::string> PatternList(const toml::node& value, const std::string& path) {
  const auto* list = value.as_array();
  if (!list) {
    throw ConfigError(Where(path, value.source()) +
                      "exclude must be a list of patterns, like [\"vendor\", \"*_gen.bas\"]");
  }
  std::vector<std::string> patterns;
  for (const toml::node& item : *list) {
    const auto* text = item.as_string();
    if (!text || text->get().empty()) {
      throw ConfigError(Where(path, item.source()) + "each exclude pattern must be a text");
    }
    patterns.push_back(text->get());
  }
  return patterns;
}

std::string ReadWhole(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // A failed open leaves the fail bit on `in` without end of file, and raises. An empty file sets
  // the fail bit on `bytes` instead, so it comes back as empty text and parses as a file without
  // settings.
  if (!in && !in.eof()) throw ConfigError(name.string() + ": cannot be read");
  return bytes.str();
}

// A name for messages: relative to the current directory when the file lies
// below it, whole otherwise.
std::string DisplayName(const std::filesystem::path& name) {
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  if (!error) {
    // Seen from /work, /work/src/.bastidy.toml becomes src/.bastidy.toml; seen from /work/lib it
    // would start with "..", so the whole name is kept.
    std::filesystem::path relative = name.lexically_relative(here);
    if (!relative.empty() && *relative.begin() != "..") return relative.string();
  }
  return name.string();
}

}  // namespace

ConfigFile ParseConfigFile(std::string_view text, const std::string& path) {
  toml::table table;
  try {
    table = toml::parse(text, path);
  } catch (const toml::parse_error& error) {
    throw ConfigError(Where(path, error.source()) + std::string(error.description()));
  }
  // A key that is absent leaves its optional empty, which keeps "not set" apart from false.
  ConfigFile config;
  config.path = path;
  config.directory = std::filesystem::path(path).parent_path().string();
  // A bare file name has no parent path; "." still gives the exclude patterns a directory to start
  // from.
  if (config.directory.empty()) config.directory = ".";
  for (const auto& [key, value] : table) {
    if (key == "dividers") {
      config.dividers = BoolSetting(value, key.str(), path);
    } else if (key == "keep-comments") {
      config.keepComments = BoolSetting(value, key.str(), path);
    } else if (key == "backup") {
      ReadBackupSetting(value, path, config);
    } else if (key == "exclude") {
      config.exclude = PatternList(value, path);
    } else {
      throw ConfigError(Where(path, key.source()) + "unknown key \"" + std::string(key.str()) +
                        "\" (the keys are dividers, keep-comments, backup and exclude)");
    }
  }
  return config;
}

std::shared_ptr<const ConfigFile> ConfigFinder::ForDirectory(const std::string& directory) {
  namespace fs = std::filesystem;
  fs::path start = fs::absolute(directory.empty() ? "." : directory).lexically_normal();
  // "/work/src/." is "/work/src/" once normal, whose parent is "/work/src"
  // again: without the separator each directory is looked at once.
  if (!start.has_filename() && start.has_relative_path()) start = start.parent_path();
  // The directories looked at, from `start` upwards, until one is known or
  // holds the file; all of them share the answer.
  std::vector<std::string> visited;
  std::shared_ptr<const ConfigFile> found;
  for (fs::path at = start;; at = at.parent_path()) {
    std::string key = at.string();
    if (key.size() > 1 && key.ends_with('/')) key.pop_back();
    // A known answer may be null, meaning that no file applies; it ends the climb just as a file
    // does.
    if (auto known = byDirectory_.find(key); known != byDirectory_.end()) {
      found = known->second;
      break;
    }
    visited.push_back(key);
    std::error_code error;
    const fs::path candidate = at / ConfigFileName;
    if (fs::is_regular_file(candidate, error)) {
      found = std::make_shared<const ConfigFile>(
          ParseConfigFile(ReadWhole(candidate), DisplayName(candidate)));
      break;
    }
    // The parent of the root is the root itself, so without this test the loop would not end.
    if (!at.has_relative_path()) break;  // the root
  }
  // With the file in /work, a first lookup from /work/a/b stores it for /work/a/b, /work/a and
  // /work; a later one from /work/a/c stops at /work/a. If parsing throws, this line is not
  // reached, and the next lookup reads the file again.
  for (const std::string& key : visited) byDirectory_[key] = found;
  return found;
}

std::shared_ptr<const ConfigFile> ConfigFinder::ForFile(const std::string& name) {
  std::string directory = std::filesystem::path(name).parent_path().string();
  return ForDirectory(directory.empty() ? "." : directory);
}

}  // namespace bastidy
