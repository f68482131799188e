// The names a job works with: the source, its backup and the work file.
#pragma once

#include <string>
#include <string_view>

namespace bastidy {

// The work file, beside the source.
inline constexpr std::string_view TempFileName = "temp.$$$";

// SourceName: the chosen name, with ".bas" appended when its file name has
// no "." («README» gives «README.bas»).
std::string SourceNameOf(const std::string& chosenName);

// BackupName: the source's name up to its last "." followed by ".BAK"
// («PROG.BAS» gives «PROG.BAK», «a.x.bas» gives «a.x.BAK»).
std::string BackupNameOf(const std::string& sourceName);

// TempFileName in the source's directory.
std::string WorkFileNameOf(const std::string& sourceName);

// The file a job rewrites: the source itself, or for a symbolic link the
// file it leads to, so that the link stays a link.
std::string TargetOf(const std::string& sourceName);

}  // namespace bastidy
