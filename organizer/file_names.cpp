#include "organizer/file_names.h"

#include "platform/file_service.h"

namespace bastidy {

namespace {

// Length of the directory part, its last separator included.
size_t DirectoryLength(const std::string& name) {
  // "src/prog" gives 4, and a name without a separator gives 0.
  size_t slash = name.find_last_of(kDirectorySeparators);
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string SourceNameOf(const std::string& chosenName) {
  // The search starts after the directory part, so "v1.2/prog" still gets ".bas".
  if (chosenName.find('.', DirectoryLength(chosenName)) != std::string::npos) return chosenName;
  return chosenName + ".bas";
}

std::string BackupNameOf(const std::string& sourceName) {
  size_t dot = sourceName.rfind('.');
  // A last dot inside the directory part is no extension: "v1.2/prog" gives "v1.2/prog.BAK", not
  // "v1.BAK".
  if (dot == std::string::npos || dot < DirectoryLength(sourceName)) return sourceName + ".BAK";
  return sourceName.substr(0, dot) + ".BAK";
}

std::string WorkFileNameOf(const std::string& sourceName) {
  return sourceName.substr(0, DirectoryLength(sourceName)) + std::string(TempFileName);
}

std::string TargetOf(const std::string& sourceName) {
  // A dangling link stays as it is; opening it reports the missing file.
  std::string target;
  return LinkTarget(sourceName, target) ? target : sourceName;
}

}  // namespace bastidy
