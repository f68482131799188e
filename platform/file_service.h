// The file-system calls the text-file layer and the organizer make, in one
// form for every system.
//
// Files are named by UTF-8 strings and held by small integer descriptors, as
// on POSIX; on Windows a descriptor is a C run-time descriptor that wraps the
// file's handle, and names go to the wide API as UTF-16. A call that fails
// returns -1 (or false, or null) and leaves the reason in errno, where the
// Windows implementation translates the system's error code first.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <sys/uio.h>
#endif

namespace bastidy {

// One run of bytes for a gathered write.
#ifdef _WIN32
struct WritePiece {
  void* iov_base;
  std::size_t iov_len;
};
#else
using WritePiece = ::iovec;
#endif

// The characters that end the directory part of a name: "/", and on
// Windows also "\\" and the ":" of a drive letter.
#ifdef _WIN32
inline constexpr std::string_view kDirectorySeparators = "/\\:";
#else
inline constexpr std::string_view kDirectorySeparators = "/";
#endif

// A file's owner and group, which Windows has no use for.
#ifdef _WIN32
using FileOwner = unsigned;
using FileGroup = unsigned;
#else
using FileOwner = uid_t;
using FileGroup = gid_t;
#endif

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;

enum class FileKind { kRegular, kDirectory, kPipe, kDevice, kSocket, kLink, kOther };

// What tells two names of one file apart from two files: device and inode
// on POSIX, volume serial number and file index on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
  FileKind kind = FileKind::kOther;
  std::uint64_t size = 0;
  FileIdentity identity;
  // The POSIX permission bits (07777); on Windows 0444 for a read-only file,
  // else 0666.
  unsigned permissions = 0;
  FileOwner owner = 0;
  FileGroup group = 0;
  std::uint64_t links = 1;  // names the file has
  // Last change of the contents and of the file's status, in nanoseconds
  // since the system's epoch.
  std::int64_t modified = 0;
  std::int64_t changed = 0;
};

// Opens an existing file for reading; a pipe is opened without waiting for
// a writer.
int OpenFileForReading(const std::string& name);
// Creates a file for writing, or empties an existing one; a symbolic link in
// its place is not followed (ELOOP).
int CreateFileForWriting(const std::string& name, unsigned permissions);
// Creates a file that must not exist yet (EEXIST when it does), not
// following a symbolic link in its place.
int CreateNewFile(const std::string& name, unsigned permissions);
// Opens an existing file for reading without following a symbolic link
// (ELOOP) and without waiting on a pipe.
int OpenWithoutFollowing(const std::string& name);
bool StatusOfDescriptor(int fd, FileStatus& status);
// The status of a name; with followLinks false a symbolic link reports
// itself (kind kLink).
bool StatusOfName(const std::string& name, FileStatus& status, bool followLinks);

// A read-only view of the first size bytes of an open file (size > 0); it
// stays valid after the descriptor is closed.
const char* MapFileReadOnly(int fd, std::size_t size);
void UnmapFile(const char* view, std::size_t size);
// From now on, UnmapFile leaves the views for the process's exit to take
// down, until this is called with false. For a run that ends with its one
// job: unmapping a large file that several threads have read costs the
// job more than the exit that follows pays for the same. Does nothing where
// views are not mappings (Windows).
void LeaveMappingsToExit(bool leave);

ssize_t WritePieces(int fd, const WritePiece* pieces, int count);
ssize_t ReadFromFile(int fd, void* buffer, std::size_t size);
// Reads from the given offset, leaving the file position alone.
ssize_t ReadFromFileAt(int fd, void* buffer, std::size_t size, std::uint64_t offset);
// Makes what was written durable (fsync, FlushFileBuffers).
int SyncFile(int fd);
int CloseFile(int fd);
int SetFilePermissions(int fd, unsigned permissions);
int ChangeOwner(int fd, FileOwner owner, FileGroup group);

// An exclusive lock held while the descriptor is open.
enum class LockResult { kLocked, kHeldElsewhere, kNoLocks };
LockResult LockExclusively(int fd);

// Renames from to to, replacing an existing to in the same step.
int RenameFile(const char* from, const char* to);
// A second name for an existing file (a hard link).
int LinkFile(const char* existing, const char* newName);
int RemoveFile(const std::string& name);
// Makes the renames in the directory of name durable, where the system
// needs that separately; failures are ignored.
void SyncDirectoryOf(const std::string& name);

// Creates a new, empty file of a unique name in the directory for temporary
// files; name receives its name.
int CreateScratchFile(std::string& name);

// For a symbolic link, the full name of the file it leads to; false when
// name is no link or the link leads nowhere.
bool LinkTarget(const std::string& name, std::string& target);

// The names in a directory, "." and ".." left out, in the directory's order.
bool ListDirectory(const std::string& directory, std::vector<std::string>& names);

// The absolute name of a directory, links resolved.
bool FullDirectoryPath(const std::string& directory, std::string& path);

// The absolute name of an existing file or directory with every symbolic
// link on the way resolved, spelt as the file system spells it; false for a
// link that leads nowhere (or round in a loop).
bool ResolvedPath(const std::string& name, std::string& path);

bool WorkingDirectory(std::string& path);
bool ChangeWorkingDirectory(const std::string& path);

int CurrentProcessId();

// A seed from the system's source of random bytes, for names that no other
// run picks at the same moment.
std::uint64_t RandomSeed();

// Whether the descriptor is a terminal (a console on Windows).
bool IsTerminal(int fd);

// The processor cores this process may run on, at least 1.
int UsableCores();

// Whether text matches a shell pattern (* ? [...]) in which neither "*"
// nor "?" crosses a "/" and a leading "." must be matched by name, as
// fnmatch() with FNM_PATHNAME | FNM_PERIOD does.
bool MatchesPathPattern(const std::string& pattern, const std::string& text);

// The text for an errno value that a call of this interface left.
std::string SystemErrorText(int errnoValue);

}  // namespace bastidy
