// The directory listing behind the file chooser: the entries of the current
// directory that match a mask, then one entry per drive letter, and the
// drive services the chooser needs.
#pragma once

#include <string>
#include <vector>

namespace bastidy {

// Kinds beyond the DOS attribute byte (0-255) of a search result.
constexpr int DriveEntryKind = 256;  // text "[-A-]" and so on
constexpr int NoFilesKind = 257;     // the placeholder "No Files"

// The directory bit of a kind; no drive entry or placeholder has it.
constexpr int kDirectoryKindBit = 16;

struct FileEntry {
  std::string text;
  int kind = 0;
  bool operator==(const FileEntry&) const = default;
};

// The entries on show, numbered from 1: entry i is FileList[i - 1]. Only
// BuildFileList writes it; each call replaces the whole list.
extern std::vector<FileEntry> FileList;

// Lists the names of the current directory that match mask (searched with
// searchAttributes) in the order of the search, then the letters of the
// drives the system lists, from [-A-] on up to the last drive letter ([-C-]
// alone on POSIX). When nothing matches, "No Files" comes before the drive
// entries.
void BuildFileList(const std::string& mask, int searchAttributes);

// The index of the current drive: 0 for A, 1 for B, 2 for C.
void GetCurrentDrive(int& drive);
// Makes drive current (when it exists); drive then receives the number of
// drive letters.
void SelectDrive(int& drive);
// The current drive and directory with a leading and trailing "\": "C:\" at
// the root, "C:\WORK\SRC\" in WORK\SRC; the drive prefix alone ("C:") when
// the directory cannot be told.
std::string CurrentPath();
// The disk status of a drive: 80h when it does not answer, and then it must
// not be selected.
int ProbeDrive(int drive);

}  // namespace bastidy
