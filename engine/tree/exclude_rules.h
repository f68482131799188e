// Patterns that leave sources out of a run (--exclude, and the exclude key
// of .bastidy.toml).
//
// A pattern without "/" is matched against the name of the file and of each
// directory above it, below the base directory: "vendor" leaves out every
// directory so named, "*_gen.bas" every such file. A pattern with "/" is
// matched against the path from the base directory, each directory on the
// way too: "lib/old" leaves out that one directory. * ? and [...] are the
// shell's; * and ? do not cross a "/".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bastidy {

class ExcludeRules {
 public:
  ExcludeRules() = default;
  ExcludeRules(const std::string& baseDirectory, std::vector<std::string> patterns);

  bool Empty() const { return namePatterns_.empty() && pathPatterns_.empty(); }

  // Whether `path` (relative to the current directory, or whole) or a
  // directory above it is left out. A path outside the base directory is
  // matched by its own name only.
  bool Excludes(const std::string& path) const;

 private:
  std::filesystem::path base_;
  std::vector<std::string> namePatterns_;
  std::vector<std::string> pathPatterns_;
};

}  // namespace bastidy
