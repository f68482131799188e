// The names a job works with: the source, its backup and the work file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bastidy {

// The work file lies beside the source and is named for the run that writes
// it, so that runs in one directory never share one: «temp-4711-k3x9qz.$$$»,
// the process id and six random letters or digits (the run's tag).
inline constexpr std::string_view TempFilePrefix = "temp-";
inline constexpr std::string_view TempFileSuffix = ".$$$";
// While the new text takes the source's name, the original text has a second
// name of the same run: «temp-4711-k3x9qz.BAK». It becomes the backup next.
inline constexpr std::string_view TempBackupSuffix = ".BAK";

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

// How a backup is named. kReplaceExtension, BackupName: the source's name up
// to its last "." followed by ".BAK" («PROG.BAS» gives «PROG.BAK», «a.x.bas»
// gives «a.x.BAK»), so «FOO.BI» and «FOO.BM» share «FOO.BAK». kAppend: the
// whole name followed by ".BAK" («FOO.BI.BAK», «FOO.BM.BAK»), never shared.
enum class BackupStyle { kReplaceExtension, kAppend };
std::string BackupNameOf(const std::string& sourceName,
                         BackupStyle style = BackupStyle::kReplaceExtension);

// A fresh tag for one run: «4711-k3x9qz».
std::string NewRunTag();

// The work file of the run `runTag` beside `sourceName`.
std::string TempFileNameFor(const std::string& sourceName, const std::string& runTag);
// The original text's second name for the work file `tempFileName`.
std::string TempBackupNameOf(const std::string& tempFileName);

// Whether a file name (without its directory) has the form of a work file,
// or of the original text's second name, of some run.
bool IsTempFileName(std::string_view fileName);
bool IsTempBackupName(std::string_view fileName);

// The directory part of a name, "." when it has none; and the rest.
std::string DirectoryOf(const std::string& name);
std::string FileNameOf(const std::string& name);

// The file a job rewrites: the source itself, or for a symbolic link the
// file it leads to, so that the link stays a link.
std::string TargetOf(const std::string& sourceName);

}  // namespace bastidy
