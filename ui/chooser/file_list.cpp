#include "ui/chooser/file_list.h"

#include "platform/directory_search.h"
#include "platform/drives.h"

namespace bastidy {

std::vector<FileEntry> FileList;

namespace {

// Selecting the current drive again changes nothing and tells the number of
// drive letters.
int DriveCount() {
  int drive;
  GetCurrentDrive(drive);
  SelectDrive(drive);
  return drive;
}

// The letters of the drives the system lists, of the driveCount it reports.
void AppendDriveEntries(std::vector<FileEntry>& list, int driveCount) {
  for (int j = 1; j <= driveCount; ++j) {
    if (!DriveLetterListed(j - 1)) continue;
    list.push_back({std::string("[-") + static_cast<char>(64 + j) + "-]", DriveEntryKind});
  }
}

}  // namespace

void BuildFileList(const std::string& mask, int searchAttributes) {
  std::vector<FileEntry> list;
  if (FindFirst(mask, searchAttributes) == 0) {
    int count = 1;
    while (FindNext() == 0) ++count;
    int driveCount = DriveCount();
    list.reserve(static_cast<std::size_t>(count + driveCount));
    // The search never returns ".", so its first result is a real entry and
    // is stored like every later one.
    for (int status = FindFirst(mask, searchAttributes); status == 0; status = FindNext()) {
      const SearchRecord& record = LastSearchRecord();
      list.push_back({record.name, record.attribute});
    }
    // The directory may have lost its entries between the two searches.
    if (list.empty()) list.push_back({"No Files", NoFilesKind});
    AppendDriveEntries(list, driveCount);
  } else {
    int driveCount = DriveCount();
    list.reserve(static_cast<std::size_t>(driveCount + 1));
    list.push_back({"No Files", NoFilesKind});
    AppendDriveEntries(list, driveCount);
  }
  FileList = std::move(list);
}

void GetCurrentDrive(int& drive) {
  drive = DosCurrentDrive() & 0xFF;
}

void SelectDrive(int& drive) {
  drive = DosSelectDrive(drive) & 0xFF;
}

std::string CurrentPath() {
  int drive;
  GetCurrentDrive(drive);
  std::string prefix = std::string(1, static_cast<char>('A' + drive)) + ":";
  std::string directory;
  if (!DosCurrentDirectory(directory)) return prefix;
  if (directory.empty()) return prefix + "\\";
  return prefix + "\\" + directory + "\\";
}

int ProbeDrive(int drive) {
  return BiosProbeDrive(drive);
}

}  // namespace bastidy
