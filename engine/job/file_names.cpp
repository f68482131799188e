/*
 * Works out the names a job uses: it cuts and joins strings at the last directory separator and
 * looks in the file system only to list twins and follow links. A chosen name runs through
 * FindSource, and ResolveSourceName turns its empty answer into an error. A run's tag goes into
 * the work file's name, from which the second name of the original text is derived. IsRunName
 * recognizes both forms, so it has to change together with the functions that build them.
 */
#include "engine/job/file_names.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "platform/file_service.h"
#include "text/errors.h"

namespace bastidy {

namespace {

// NewRunTag writes this many letters and IsRunName demands exactly as many; after a change, names
// built with the old length are no longer recognized.
constexpr size_t kRandomLength = 6;
constexpr std::string_view kTagLetters = "0123456789abcdefghijklmnopqrstuvwxyz";

// Length of the directory part, its last separator included.
size_t DirectoryLength(const std::string& name) {
  size_t slash = name.find_last_of(kDirectorySeparators);
  return slash == std::string::npos ? 0 : slash + 1;
}

bool IsBasExtension(std::string_view extension) {
  if (extension.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::tolower(static_cast<unsigned char>(extension[i])) != "bas"[i]) return false;
  }
  return true;
}

// "A", "A and B", "A, B and C".
std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsTagLetter(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z');
}

// «temp-» digits «-» six tag letters, then `suffix`.
bool IsRunName(std::string_view fileName, std::string_view suffix) {
  if (!fileName.starts_with(TempFilePrefix) || !fileName.ends_with(suffix)) return false;
  std::string_view tag = fileName.substr(TempFilePrefix.size());
  if (tag.size() < suffix.size()) return false;
  tag.remove_suffix(suffix.size());
  size_t dash = tag.find('-');
  // For "4711-k3x9qz" the dash is at 4 and 11 - 4 - 1 = 6 letters follow; a dash at 0 means there
  // is no process id.
  if (dash == 0 || dash == std::string_view::npos || tag.size() - dash - 1 != kRandomLength) {
    return false;
  }
  for (size_t i = 0; i < tag.size(); ++i) {
    // The first dash is skipped; a second one fails, as it is no tag letter.
    if (i < dash ? !IsDigit(tag[i]) : i > dash && !IsTagLetter(tag[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> TwinsOf(const std::string& chosenName) {
  const std::string directory = chosenName.substr(0, DirectoryLength(chosenName));
  const std::string base = chosenName.substr(directory.size());
  std::vector<std::string> twins;
  if (base.find('.') != std::string::npos) return twins;
  std::vector<std::string> names;
  // A directory that cannot be listed counts as one without twins, so FindSource falls back to
  // NAME.bas.
  if (!ListDirectory(directory.empty() ? "." : directory, names)) return twins;
  for (std::string_view name : names) {
    // The 4 is the dot and three letters; testing the size first keeps name[base.size()] in range.
    // Only the extension ignores case, the base must match exactly.
    if (name.size() != base.size() + 4 || !name.starts_with(base) || name[base.size()] != '.' ||
        !IsBasExtension(name.substr(base.size() + 1))) {
      continue;
    }
    std::string path = directory + std::string(name);
    FileStatus status;
    if (StatusOfName(path, status, true) && status.kind == FileKind::kDirectory) continue;
    twins.push_back(std::move(path));
  }
  std::sort(twins.begin(), twins.end());
  return twins;
}

SourceChoice FindSource(const std::string& chosenName) {
  SourceChoice choice;
  const std::string plain = SourceNameOf(chosenName);
  if (plain == chosenName) {
    choice.name = plain;
    return choice;
  }
  choice.twins = TwinsOf(chosenName);
  FileStatus status;
  if (choice.twins.empty()) {
    choice.name = plain;
  } else if (StatusOfName(plain, status, false)) {
    // Where letter case does not count, NAME.bas is the twin spelled as the
    // directory spells it, so that the rewritten file keeps that spelling.
    choice.name = plain;
    // If the listing has NAME.bas in just this spelling, it wins over other twins; otherwise the
    // twin with the same file identity supplies the spelling.
    if (std::find(choice.twins.begin(), choice.twins.end(), plain) == choice.twins.end()) {
      for (const std::string& twin : choice.twins) {
        FileStatus other;
        if (StatusOfName(twin, other, false) && other.identity == status.identity) {
          choice.name = twin;
          break;
        }
      }
    }
  } else if (choice.twins.size() == 1) {
    choice.name = choice.twins.front();
  }
  return choice;
}

std::string ResolveSourceName(const std::string& chosenName) {
  SourceChoice choice = FindSource(chosenName);
  // The name is empty only with two or more twins, so the message always lists a real choice.
  if (choice.name.empty()) {
    RaiseError(kFileNotFound, "not found, and " + Listed(choice.twins) +
                                  " could each be meant; name the one to organize");
  }
  return choice.name;
}

std::string SourceNameOf(const std::string& chosenName) {
  // The search starts after the directory, so "my.dir/README" still becomes "my.dir/README.bas".
  if (chosenName.find('.', DirectoryLength(chosenName)) != std::string::npos) return chosenName;
  return chosenName + ".bas";
}

std::string BackupNameOf(const std::string& sourceName, BackupStyle style) {
  if (style == BackupStyle::kAppend) return sourceName + ".BAK";
  size_t dot = sourceName.rfind('.');
  // A dot before the file name belongs to a directory: in "a.d/FOO" it is at 1, below the length
  // 4, so ".BAK" is appended.
  if (dot == std::string::npos || dot < DirectoryLength(sourceName)) return sourceName + ".BAK";
  return sourceName.substr(0, dot) + ".BAK";
}

std::string NewRunTag() {
  // One generator per thread needs no lock; threads share the process id, so only the random
  // letters tell their tags apart.
  static thread_local std::mt19937_64 generator{RandomSeed()};
  std::uniform_int_distribution<size_t> letter(0, kTagLetters.size() - 1);
  std::string tag = std::to_string(CurrentProcessId()) + "-";
  for (size_t i = 0; i < kRandomLength; ++i) tag += kTagLetters[letter(generator)];
  return tag;
}

std::string TempFileNameFor(const std::string& sourceName, const std::string& runTag) {
  return sourceName.substr(0, DirectoryLength(sourceName)) + std::string(TempFilePrefix) + runTag +
         std::string(TempFileSuffix);
}

std::string TempBackupNameOf(const std::string& tempFileName) {
  // Cuts by length without looking, so the name must end in TempFileSuffix.
  return tempFileName.substr(0, tempFileName.size() - TempFileSuffix.size()) +
         std::string(TempBackupSuffix);
}

bool IsTempFileName(std::string_view fileName) {
  return IsRunName(fileName, TempFileSuffix);
}

bool IsTempBackupName(std::string_view fileName) {
  return IsRunName(fileName, TempBackupSuffix);
}

std::string DirectoryOf(const std::string& name) {
  size_t length = DirectoryLength(name);
  // The trailing separator stays: "src/a.bas" gives "src/".
  return length == 0 ? "." : name.substr(0, length);
}

std::string FileNameOf(const std::string& name) {
  return name.substr(DirectoryLength(name));
}

std::string TargetOf(const std::string& sourceName) {
  // A dangling link stays as it is; opening it reports the missing file.
  std::string target;
  return LinkTarget(sourceName, target) ? target : sourceName;
}

}  // namespace bastidy
