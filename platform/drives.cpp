/*
 * Presents the POSIX file system as a single DOS drive, answering drive questions with constants
 * and directory questions through getcwd and chdir. The current directory is the process's own and
 * no copy is kept here, so a change shows in the next text asked for.
 */
#include "platform/drives.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

namespace bastidy {

namespace {

char DriveLetter(int drive) {
  return static_cast<char>('A' + drive);
}

bool WorkingDirectory(std::string& path) {
  std::vector<char> buffer(256);
  // ERANGE means only that the buffer is too small, so it doubles (256, 512, ...) until the path
  // fits; any other error ends the attempt.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
  path = buffer.data();
  return true;
}

}  // namespace

int DosCurrentDrive() {
  return kSystemDrive;
}

int DosSelectDrive(int /*drive*/) {
  // C: is the only drive that exists, and it is always current.
  return kDriveLetterCount;
}

bool DriveLetterListed(int drive) {
  return drive == kSystemDrive;
}

int BiosProbeDrive(int drive) {
  if (drive != kSystemDrive) return kDriveNotReady;
  DIR* root = opendir("/");
  if (root == nullptr) return kDriveNotReady;
  closedir(root);
  return 0;
}

bool DosCurrentDirectory(std::string& directory) {
  std::string path;
  if (!WorkingDirectory(path) || path.empty() || path.front() != '/') return false;
  directory.clear();
  for (std::size_t i = 1; i < path.size(); ++i) directory += path[i] == '/' ? '\\' : path[i];
  return true;
}

std::string CurrentDirectoryText() {
  std::string prefix = std::string(1, DriveLetter(DosCurrentDrive())) + ":";
  std::string directory;
  if (!DosCurrentDirectory(directory)) return prefix;
  return prefix + "\\" + directory;
}

bool ChangeDirectoryText(const std::string& path) {
  std::string rest = path;
  // With the prefix removed, "C:src" stays relative and "c:\src" becomes "/src".
  if (rest.size() >= 2 && rest[1] == ':') {
    if (std::toupper(static_cast<unsigned char>(rest[0])) != DriveLetter(kSystemDrive)) {
      errno = ENODEV;
      return false;
    }
    rest.erase(0, 2);
    if (rest.empty()) return true;
  }
  if (rest.empty()) {
    errno = ENOENT;
    return false;
  }
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  return chdir(rest.c_str()) == 0;
}

bool EnterDirectory(const std::string& name) {
  // The name skips the separator conversion because a POSIX name may itself contain "\" or ":".
  return chdir(name.c_str()) == 0;
}

}  // namespace bastidy
