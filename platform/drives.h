// The DOS drive and directory services on this platform.
//
// On POSIX there is one drive, C:, whose root is the root of the file
// system. As DOS counts drive letters, the letters run up to C:; A: and B:
// stand for no drive, never answer and are not listed. On Windows the drives
// are the system's own, and the letters run from A: to the last of them,
// each of them listed; a letter without a drive, or a drive without a
// medium, does not answer.
// Directory texts use the DOS form, names joined by "\".
#pragma once

#include <string>

namespace bastidy {

#ifndef _WIN32
constexpr int kDriveLetterCount = 3;  // up to C:
constexpr int kSystemDrive = 2;       // C:, the drive of the file system
#endif
constexpr int kDriveNotReady = 0x80;  // disk status: the drive did not answer

// The current drive: 0 for A, 1 for B, 2 for C.
int DosCurrentDrive();
// Makes drive current when it exists; returns the number of drive letters.
int DosSelectDrive(int drive);
// Whether the drive listing offers the letter of drive (below the number
// of drive letters): on POSIX only C:, on Windows every letter.
bool DriveLetterListed(int drive);
// The status of a zero-sector read on drive: 0 when it answers,
// kDriveNotReady when it does not or its root cannot be read.
int BiosProbeDrive(int drive);

// The current directory of the current drive without drive and leading "\":
// "home\ann\src" in /home/ann/src, "" at the root. False when the system
// cannot tell (the directory has been removed, say).
bool DosCurrentDirectory(std::string& directory);

// The current drive and directory as a path: "C:\home\ann" or "C:\" at the
// root; "C:" alone when the directory cannot be told.
std::string CurrentDirectoryText();

// Changes the current directory to a DOS path: "\" separators, relative to
// the current directory or absolute from the drive's root, with an optional
// "C:" in front ("C:" alone changes nothing). False, with errno set, when the
// path names another drive or the change fails; the current directory then
// stays as it was.
bool ChangeDirectoryText(const std::string& path);

// Changes into the directory of that name, spelled exactly as a directory
// search returned it (".." goes up one level). False, with errno set, when
// it cannot be entered; the current directory then stays as it was.
bool EnterDirectory(const std::string& name);

}  // namespace bastidy
