// The names a job works with: the source, its backup and the work file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bastidy {

// The work file, beside the source.
inline constexpr std::string_view TempFileName = "temp.$$$";

// SourceName: the chosen name, with ".bas" appended when its file name has
// no "." («README» gives «README.bas»).
std::string SourceNameOf(const std::string& chosenName);

// The files that a chosen name without "." in its file name may stand for
// besides NAME.bas: those named NAME + "." + "bas" in any letter case, in the
// same directory, directories left out, sorted by name. NAME.bas itself is
// among them when it exists. Empty for a name with ".".
std::vector<std::string> TwinsOf(const std::string& chosenName);

struct SourceChoice {
  // SourceName: the chosen name itself when its file name has "."; NAME.bas
  // when it exists or when no twin does; otherwise the only twin. Empty when
  // several twins stand in for a missing NAME.bas.
  std::string name;
  std::vector<std::string> twins;  // TwinsOf the chosen name
};
SourceChoice FindSource(const std::string& chosenName);

// FindSource's name; when several twins stand in for a missing NAME.bas,
// raises error 53 with an explanation that names them.
std::string ResolveSourceName(const std::string& chosenName);

// BackupName: the source's name up to its last "." followed by ".BAK"
// («PROG.BAS» gives «PROG.BAK», «a.x.bas» gives «a.x.BAK»).
std::string BackupNameOf(const std::string& sourceName);

// TempFileName in the source's directory.
std::string WorkFileNameOf(const std::string& sourceName);

// The file a job rewrites: the source itself, or for a symbolic link the
// file it leads to, so that the link stays a link.
std::string TargetOf(const std::string& sourceName);

}  // namespace bastidy
