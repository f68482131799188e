#include "platform/drives.h"

#include <windows.h>

#include <cctype>
#include <cerrno>

#include "platform/file_service.h"
#include "platform/windows/wide_text.h"

namespace bastidy {

namespace {

constexpr int kLetters = 26;

// The current directory as the system names it: "D:\WORK\SRC".
bool CurrentDirectoryPath(std::string& path) {
  return WorkingDirectory(path);
}

bool OnDriveLetter(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// A drive without a medium must answer "not ready" rather than with the
// system's dialog that asks for a disk.
void WithoutErrorDialogs() {
  static bool set = false;
  if (set) return;
  set = true;
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace

int DosCurrentDrive() {
  std::string path;
  if (!CurrentDirectoryPath(path) || !OnDriveLetter(path)) return 2;
  return std::toupper(static_cast<unsigned char>(path[0])) - 'A';
}

int DosSelectDrive(int drive) {
  WithoutErrorDialogs();
  DWORD present = GetLogicalDrives();
  if (drive >= 0 && drive < kLetters && (present & (1u << drive)) && drive != DosCurrentDrive()) {
    // "D:" alone goes to the directory that drive had last, as in DOS.
    wchar_t target[3] = {static_cast<wchar_t>(L'A' + drive), L':', 0};
    SetCurrentDirectoryW(target);
  }
  // The letters run from A to the last drive there is.
  int count = 0;
  for (int letter = 0; letter < kLetters; ++letter) {
    if (present & (1u << letter)) count = letter + 1;
  }
  return count;
}

// A letter without a drive stays in the list, as DOS lists it; it does not
// answer when chosen.
bool DriveLetterListed(int /*drive*/) {
  return true;
}

int BiosProbeDrive(int drive) {
  WithoutErrorDialogs();
  if (drive < 0 || drive >= kLetters || !(GetLogicalDrives() & (1u << drive))) {
    return kDriveNotReady;
  }
  wchar_t root[4] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', 0};
  // An empty card reader or floppy drive fails here with "not ready".
  if (!GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0)) {
    return kDriveNotReady;
  }
  return 0;
}

bool DosCurrentDirectory(std::string& directory) {
  std::string path;
  if (!CurrentDirectoryPath(path) || !OnDriveLetter(path)) return false;
  directory = path.size() > 3 ? path.substr(3) : std::string();
  while (!directory.empty() && directory.back() == '\\') directory.pop_back();
  return true;
}

std::string CurrentDirectoryText() {
  std::string prefix = std::string(1, static_cast<char>('A' + DosCurrentDrive())) + ":";
  std::string directory;
  if (!DosCurrentDirectory(directory)) return prefix;
  return prefix + "\\" + directory;
}

bool ChangeDirectoryText(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  return ChangeWorkingDirectory(path);
}

bool EnterDirectory(const std::string& name) {
  return ChangeWorkingDirectory(name);
}

}  // namespace bastidy
