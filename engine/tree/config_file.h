// .bastidy.toml: the settings of a tree of sources, kept beside them.
//
//   dividers = true          # a divider line before each procedure
//   keep-comments = true     # comment lines stay with the procedure below
//   backup = false           # replace files without keeping NAME.BAK
//                            # ("append": keep NAME.EXT.BAK, "replace-ext": NAME.BAK)
//   exclude = ["vendor", "*_gen.bas"]
//
// The file that applies to a source is the one in its directory or in the
// nearest directory above it. Options on the command line win over it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bastidy {

inline constexpr std::string_view ConfigFileName = ".bastidy.toml";

struct ConfigFile {
  std::string path;       // the file itself
  std::string directory;  // where it lies; exclude patterns start there
  std::optional<bool> dividers;
  std::optional<bool> keepComments;
  std::optional<bool> backup;
  // backup = "append" (true) or "replace-ext" (false): how backups are named.
  std::optional<bool> appendBackupName;
  std::vector<std::string> exclude;
};

// A configuration file that cannot be used; what() is «FILE:LINE: what».
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the settings from `text`, the contents of the file `path`. Raises
// ConfigError for a syntax error, an unknown key or a value of the wrong
// kind, naming the file and the line.
ConfigFile ParseConfigFile(std::string_view text, const std::string& path);

// Finds and reads configuration files, each directory once.
class ConfigFinder {
 public:
  // The file that applies to sources in `directory`: there or in the
  // nearest directory above it, up to the file system root; null when
  // there is none. Raises ConfigError for a file that cannot be used.
  std::shared_ptr<const ConfigFile> ForDirectory(const std::string& directory);

  // The one that applies to the file `name`.
  std::shared_ptr<const ConfigFile> ForFile(const std::string& name);

 private:
  std::map<std::string, std::shared_ptr<const ConfigFile>> byDirectory_;
};

}  // namespace bastidy
