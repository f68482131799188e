/*
 * Offers POSIX-like file operations on top of Win32: callers see UTF-8 names, int descriptors and
 * errno, while the work is done with wide names, handles and GetLastError. The opening functions
 * pass their handle through DescriptorFor, which gives it to a descriptor; later calls borrow it
 * back with HandleOf, and CloseFile ends both. A failed call's error must be read before another
 * system call can overwrite it, hence the saved codes in the rename, remove and link paths. Rename
 * and remove also make up for read-only files, which Windows refuses to replace or delete. The
 * path pattern matcher near the end is pure text work and touches no file.
 */
#include "platform/file_service.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <thread>

#include "platform/windows/wide_text.h"

namespace bastidy {

namespace {

// Sharing for deletion matters most here: without it an open descriptor would itself block a
// rename or removal of its file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Borrowed only: the descriptor still owns the handle, so it must not be passed to CloseHandle.
HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A descriptor for a handle; the descriptor owns it from here on.
int DescriptorFor(HANDLE handle, int flags) {
  // A failed CreateFileW can be handed straight in, provided nothing has come between that could
  // change the last error.
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return -1;
  }
  // Binary mode keeps the C runtime from translating line ends, should the descriptor be used with
  // its own read and write.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    // No descriptor took the handle over, so it would leak if it were not closed here.
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

DWORD AttributesOf(const std::wstring& name) {
  return GetFileAttributesW(name.c_str());
}

// Fills status from an open handle. linkItself makes sense only for a handle opened with
// FILE_FLAG_OPEN_REPARSE_POINT; otherwise the system has already gone through the link and the
// attributes are the target's.
bool StatusOfHandle(HANDLE handle, FileStatus& status, bool linkItself) {
  status = FileStatus{};
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_PIPE:
      status.kind = FileKind::kPipe;
      status.permissions = 0666;
      return true;
    case FILE_TYPE_CHAR:
      status.kind = FileKind::kDevice;
      status.permissions = 0666;
      return true;
    default:
      // An unknown type is also what GetFileType returns on failure; only the last error tells the
      // two apart. A truly unknown type succeeds with the default status.
      if (GetLastError() != NO_ERROR) {
        SetErrnoFromLastError();
        return false;
      }
      return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) {
    SetErrnoFromLastError();
    return false;
  }
  // Tested before the directory bit, because a link to a directory carries both attributes.
  if (linkItself && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    status.kind = FileKind::kLink;
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    status.kind = FileKind::kDirectory;
  } else {
    status.kind = FileKind::kRegular;
  }
  // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301 bytes. The cast must
  // come before the shift, or the high half would be lost.
  status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // Volume serial number and file index together identify the file, so two hard links to it
  // compare equal.
  status.identity = {info.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  // Only the read-only attribute is reflected: 0444 with it, 0666 without. Execute bits are not
  // reported.
  status.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  status.links = info.nNumberOfLinks;
  // FILETIME counts 100 ns; the change time of the status comes with the
  // basic information.
  auto nanoseconds = [](std::uint64_t ticks) { return static_cast<std::int64_t>(ticks) * 100; };
  status.modified =
      nanoseconds((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                  info.ftLastWriteTime.dwLowDateTime);
  FILE_BASIC_INFO basic{};
  // If the basic information cannot be had, the time of the last write stands in for the change
  // time.
  status.changed = GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
                       ? nanoseconds(static_cast<std::uint64_t>(basic.ChangeTime.QuadPart))
                       : status.modified;
  return true;
}

// Clears the read-only attribute that keeps the system from replacing or
// deleting a file that POSIX would let go; true when there was one.
bool ClearReadOnly(const std::wstring& name) {
  DWORD attributes = AttributesOf(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) {
    return false;
  }
  // True only if the attribute was there and is now gone, so a caller that then fails knows it has
  // to put it back with SetReadOnly.
  return SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != 0;
}

void SetReadOnly(const std::wstring& name) {
  DWORD attributes = AttributesOf(name);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesW(name.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
  }
}

// Whether another program has the file open without letting it be renamed
// or deleted: the system then refuses a rename over it as "access denied".
bool HeldOpenElsewhere(const std::wstring& name) {
  // The probe shares everything and asks only for DELETE, so a sharing violation means some other
  // handle withholds deletion. Descriptors opened by the functions here all share it and do not
  // count. Other failures, such as a missing file, give false.
  HANDLE handle = CreateFileW(name.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Turns \\?\C:\WORK into C:\WORK and \\?\UNC\server\share into \\server\share. The UNC form must
// be tested first: the shorter prefix matches it too and would leave UNC\server\share.
std::wstring WithoutLongPrefix(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

}  // namespace

int OpenFileForReading(const std::string& name) {
  // Shared for deleting too, so that the backup step can rename a source
  // that is still mapped; backup semantics let a directory be opened and
  // then refused as one.
  HANDLE handle = CreateFileW(WidePath(name).c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  return DescriptorFor(handle, _O_RDONLY);
}

// Creates the file or empties the one that is there. A link is refused with ELOOP first, since
// CREATE_ALWAYS would go through it and empty its target.
int CreateFileForWriting(const std::string& name, unsigned permissions) {
  std::wstring wide = WidePath(name);
  DWORD attributes = AttributesOf(wide);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    errno = ELOOP;
    return -1;
  }
  // Other writers are shut out while the descriptor is open. The attribute rights let
  // StatusOfDescriptor and SetFilePermissions work on it. Of permissions only the owner's write
  // bit counts: 0644 gives a normal file, 0444 a read-only one, which this handle can still write.
  HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                  (permissions & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY, nullptr);
  return DescriptorFor(handle, _O_WRONLY);
}

int CreateNewFile(const std::string& name, unsigned permissions) {
  // CREATE_NEW never opens what is there, a link included.
  HANDLE handle = CreateFileW(
      WidePath(name).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
      (permissions & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY, nullptr);
  return DescriptorFor(handle, _O_WRONLY);
}

// Opens a file for reading but refuses a link with ELOOP. Without backup semantics a directory
// fails to open as well.
int OpenWithoutFollowing(const std::string& name) {
  std::wstring wide = WidePath(name);
  DWORD attributes = AttributesOf(wide);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    errno = ELOOP;
    return -1;
  }
  // The flag backs up the test above: if a link has taken the name in the meantime, the link
  // itself is opened and not its target.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return DescriptorFor(handle, _O_RDONLY);
}

bool StatusOfDescriptor(int fd, FileStatus& status) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  return StatusOfHandle(handle, status, false);
}

// Asks for the attributes only, which works even when another program has the file open without
// sharing. With followLinks false a link is described as a link.
bool StatusOfName(const std::string& name, FileStatus& status, bool followLinks) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle = CreateFileW(WidePath(name).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                              OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return false;
  }
  bool known = StatusOfHandle(handle, status, !followLinks);
  CloseHandle(handle);
  return known;
}

// Read into memory of its own rather than mapped: Windows refuses to rename
// over, or delete, a file while a view of it is mapped, and the backup step
// must be able to do both to a source that is still being read.
const char* MapFileReadOnly(int fd, std::size_t size) {
  // size must be above zero: VirtualAlloc refuses an empty request, which would come out here as
  // ENOMEM.
  char* copy =
      static_cast<char*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (copy == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  HANDLE handle = HandleOf(fd);
  std::size_t done = 0;
  while (done < size) {
    // ReadFile counts in 32 bits, so large files go in pieces of at most 1 GiB: 2.5 GiB takes
    // reads of 1, 1 and 0.5 GiB if each is filled. A short read just leads to another round.
    DWORD chunk = size - done > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size - done);
    // The explicit offset makes the copy start at byte 0 wherever the descriptor's position was.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(done);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(done) >> 32);
    DWORD got = 0;
    if (!ReadFile(handle, copy + done, chunk, &got, &at) || got == 0) {
      // A file that shrank since its size was taken reads as an I/O error.
      if (got == 0 && GetLastError() == NO_ERROR) SetLastError(ERROR_READ_FAULT);
      SetErrnoFromLastError();
      VirtualFree(copy, 0, MEM_RELEASE);
      return nullptr;
    }
    done += got;
  }
  DWORD previous = 0;
  // From here on a stray write to the copy faults, as it would in a read-only mapping.
  VirtualProtect(copy, size, PAGE_READONLY, &previous);
  return copy;
}

void UnmapFile(const char* view, std::size_t /*size*/) {
  // view must be the very pointer MapFileReadOnly returned, and MEM_RELEASE demands a size of 0:
  // the whole reservation goes at once.
  VirtualFree(const_cast<char*>(view), 0, MEM_RELEASE);
}

// A view here is a copy of the file's bytes, freed at once.
void LeaveMappingsToExit(bool /*leave*/) {}

// Writes the pieces in order, like writev, and returns the bytes written. The count can fall short
// of the total, so the caller has to carry on from there.
ssize_t WritePieces(int fd, const WritePiece* pieces, int count) {
  HANDLE handle = HandleOf(fd);
  ssize_t done = 0;
  for (int i = 0; i < count; ++i) {
    const char* bytes = static_cast<const char*>(pieces[i].iov_base);
    std::size_t left = pieces[i].iov_len;
    while (left > 0) {
      DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
      DWORD written = 0;
      if (!WriteFile(handle, bytes, chunk, &written, nullptr)) {
        // Progress wins over the error: if 100 bytes went out and the next write fails, 100 is
        // returned and errno is left alone. -1 means that nothing was written.
        if (done > 0) return done;
        SetErrnoFromLastError();
        return -1;
      }
      done += written;
      if (written < chunk) return done;
      bytes += written;
      left -= written;
    }
  }
  return done;
}

// Returns at most 1 GiB a call and possibly less than asked; 0 is the end of the input.
ssize_t ReadFromFile(int fd, void* buffer, std::size_t size) {
  DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(HandleOf(fd), buffer, chunk, &got, nullptr)) {
    // The writing end of a pipe has closed: the end of the input.
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
    SetErrnoFromLastError();
    return -1;
  }
  return static_cast<ssize_t>(got);
}

// Reads at a given offset, split into halves: 5 GiB is OffsetHigh 1 and Offset 0x40000000. On a
// synchronous handle the file position moves too, unlike with pread, so a later ReadFromFile
// continues after these bytes.
ssize_t ReadFromFileAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
  DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(HandleOf(fd), buffer, chunk, &got, &at)) {
    // With an explicit offset, reading at or past the end is reported as an error; callers get the
    // usual 0.
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    SetErrnoFromLastError();
    return -1;
  }
  return static_cast<ssize_t>(got);
}

// FlushFileBuffers needs write access, so a descriptor from OpenFileForReading fails here.
int SyncFile(int fd) {
  if (FlushFileBuffers(HandleOf(fd))) return 0;
  SetErrnoFromLastError();
  return -1;
}

int CloseFile(int fd) {
  // This closes the underlying handle as well.
  return _close(fd);
}

int SetFilePermissions(int fd, unsigned permissions) {
  // The whole record is read first because it is written back as one; only the read-only bit is
  // meant to change.
  FILE_BASIC_INFO info{};
  HANDLE handle = HandleOf(fd);
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)) {
    SetErrnoFromLastError();
    return -1;
  }
  DWORD attributes = info.FileAttributes & ~FILE_ATTRIBUTE_NORMAL;
  if (permissions & 0200) {
    attributes &= ~FILE_ATTRIBUTE_READONLY;
  } else {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  // Zero would mean "leave the attributes alone". A file whose only attribute was read-only ends
  // up with none, so NORMAL has to be written for the bit to go.
  info.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  if (!SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info)) {
    SetErrnoFromLastError();
    return -1;
  }
  return 0;
}

int ChangeOwner(int /*fd*/, FileOwner /*owner*/, FileGroup /*group*/) {
  // A new file belongs to whoever makes it; there is nothing to hand on.
  return 0;
}

// One byte far beyond any text is locked, so that the lock keeps other runs
// away without standing in the way of reading or writing the file itself.
LockResult LockExclusively(int fd) {
  OVERLAPPED at{};
  // The high half alone puts the locked byte at offset 2 to the power of 62; locking beyond the
  // end of a file is allowed.
  at.OffsetHigh = 0x40000000;
  if (LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return LockResult::kLocked;
  }
  return GetLastError() == ERROR_LOCK_VIOLATION ? LockResult::kHeldElsewhere : LockResult::kNoLocks;
}

int LinkFile(const char* existing, const char* newName) {
  // A second name of a file that another program holds open without
  // sharing could not be removed again until that program lets go.
  if (HeldOpenElsewhere(WidePath(existing))) {
    errno = EBUSY;
    return -1;
  }
  if (CreateHardLinkW(WidePath(newName).c_str(), WidePath(existing).c_str(), nullptr)) return 0;
  DWORD code = GetLastError();
  // FAT and network drives have no hard links: the caller copies instead.
  errno = (code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED)
              ? ENOTSUP
              : ErrnoFromWindowsError(code);
  return -1;
}

int RenameFile(const char* from, const char* to) {
  // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails instead of turning into a
  // copy that could stop halfway.
  constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  std::wstring source = WidePath(from), target = WidePath(to);
  if (MoveFileExW(source.c_str(), target.c_str(), kFlags)) return 0;
  // Saved at once, since the attempts below make system calls of their own.
  DWORD code = GetLastError();
  // POSIX replaces a read-only file, so a read-only backup from an earlier
  // run is replaced here too; it keeps its attribute if that fails.
  if (code == ERROR_ACCESS_DENIED && ClearReadOnly(target)) {
    if (MoveFileExW(source.c_str(), target.c_str(), kFlags)) return 0;
    code = GetLastError();
    SetReadOnly(target);
  }
  // "Access denied" can also mean that a file is in use. Recasting it as a sharing violation lets
  // errno tell the two apart.
  if (code == ERROR_ACCESS_DENIED && (HeldOpenElsewhere(target) || HeldOpenElsewhere(source))) {
    code = ERROR_SHARING_VIOLATION;
  }
  errno = ErrnoFromWindowsError(code);
  return -1;
}

// Handles a read-only file as RenameFile does: clear the attribute, try again, and put it back if
// the file still cannot be deleted.
int RemoveFile(const std::string& name) {
  std::wstring wide = WidePath(name);
  if (DeleteFileW(wide.c_str())) return 0;
  DWORD code = GetLastError();
  if (code == ERROR_ACCESS_DENIED && ClearReadOnly(wide)) {
    if (DeleteFileW(wide.c_str())) return 0;
    code = GetLastError();
    SetReadOnly(wide);
  }
  errno = ErrnoFromWindowsError(code);
  return -1;
}

void SyncDirectoryOf(const std::string& /*name*/) {
  // MOVEFILE_WRITE_THROUGH has already made each rename durable.
}

int CreateScratchFile(std::string& name) {
  wchar_t directory[MAX_PATH + 1] = {};
  DWORD length = GetTempPathW(MAX_PATH + 1, directory);
  std::wstring base = length > 0 ? std::wstring(directory, length) : L".\\";
  // If no file can be created, name is left holding the directory that was tried.
  name = Utf8FromWide(base);
  // Process number and tick count make it unlikely that two runs start from the same name;
  // CREATE_NEW below is what rules out sharing a file.
  unsigned seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[16];
    // The multiplier is odd, so the 100 attempts give 100 different six-digit names. "bastidy."
    // and the digits take 15 characters with the closing NUL.
    swprintf(suffix, 16, L"bastidy.%06x", (seed + attempt * 40503u) & 0xFFFFFFu);
    std::wstring candidate = base + suffix;
    HANDLE handle = CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    // Only a name already taken is worth another try. Any other error, such as a missing
    // directory, ends the loop through DescriptorFor, which sets errno.
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
    if (handle != INVALID_HANDLE_VALUE) name = Utf8FromWide(candidate);
    return DescriptorFor(handle, _O_RDWR);
  }
  errno = EEXIST;
  return -1;
}

namespace {

// The name of the file or directory `wide` leads to, every reparse point on
// the way followed.
bool FinalPathOf(const std::wstring& wide, std::string& path) {
  HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return false;
  }
  // Room for the longest path Windows allows, 32767 characters and a NUL. A returned length of the
  // buffer's size or more would mean that it did not fit.
  std::wstring resolved(32768, L'\0');
  DWORD length = GetFinalPathNameByHandleW(
      handle, resolved.data(), static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED);
  CloseHandle(handle);
  if (length == 0 || length >= resolved.size()) return false;
  resolved.resize(length);
  path = Utf8FromWide(WithoutLongPrefix(resolved));
  return true;
}

}  // namespace

// Gives the end of the chain rather than the text stored in the link: if A leads to B and B to C,
// the answer for A is C's full path. False for a name that is no link.
bool LinkTarget(const std::string& name, std::string& target) {
  std::wstring wide = WidePath(name);
  DWORD attributes = AttributesOf(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  return FinalPathOf(wide, target);
}

// Adds to names without clearing it, in the order the file system delivers them.
bool ListDirectory(const std::string& directory, std::vector<std::string>& names) {
  WIN32_FIND_DATAW found{};
  std::wstring pattern = WidePath(directory);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  HANDLE search = FindFirstFileExW((pattern + L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    // An empty root directory has not even a "." entry, so finding nothing is a success with no
    // names.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    SetErrnoFromLastError();
    return false;
  }
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8FromWide(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

bool FullDirectoryPath(const std::string& directory, std::string& path) {
  std::wstring wide = WideFromUtf8(directory);
  // The first call returns the size with the NUL, the second the length without it: 8 and then 7
  // for C:\WORK.
  DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) {
    SetErrnoFromLastError();
    return false;
  }
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  full.resize(length);
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  // GetFullPathNameW works on the text alone, so whether the name exists has to be asked
  // separately.
  if (GetFileAttributesW(WidePath(Utf8FromWide(full)).c_str()) == INVALID_FILE_ATTRIBUTES) {
    SetErrnoFromLastError();
    return false;
  }
  path = Utf8FromWide(full);
  return true;
}

// Unlike LinkTarget this also takes names that are not links, but the name must exist, since it is
// opened to be resolved.
bool ResolvedPath(const std::string& name, std::string& path) {
  return FinalPathOf(WidePath(name), path);
}

bool WorkingDirectory(std::string& path) {
  // Asked twice, as in FullDirectoryPath: first for the size with the NUL, then for the text.
  DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) {
    SetErrnoFromLastError();
    return false;
  }
  std::wstring wide(length, L'\0');
  length = GetCurrentDirectoryW(length, wide.data());
  wide.resize(length);
  path = Utf8FromWide(WithoutLongPrefix(wide));
  return true;
}

// The current directory belongs to the whole process, so this changes what relative names mean in
// every thread.
bool ChangeWorkingDirectory(const std::string& path) {
  if (SetCurrentDirectoryW(WideFromUtf8(path).c_str())) return true;
  SetErrnoFromLastError();
  return false;
}

bool IsTerminal(int fd) {
  // _isatty is true for any character device, not just for a console.
  return ::_isatty(fd) != 0;
}

int UsableCores() {
  unsigned cores = std::thread::hardware_concurrency();
  // The library returns 0 when it cannot tell; callers can count on at least 1.
  return cores == 0 ? 1 : static_cast<int>(cores);
}

namespace {

// The class at pattern[p] ("[" already passed) against c; p moves past "]".
bool InClass(const std::string& pattern, std::size_t& p, char c, bool& matched) {
  bool negate = p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^');
  if (negate) ++p;
  bool found = false;
  std::size_t start = p;
  // A "]" right at the start is an ordinary member: "[]a]" matches ']' or 'a'.
  while (p < pattern.size() && (pattern[p] != ']' || p == start)) {
    char low = pattern[p];
    char high = low;
    // A '-' just before the "]" makes no range, so "[a-]" matches 'a' or '-'.
    if (p + 2 < pattern.size() && pattern[p + 1] == '-' && pattern[p + 2] != ']') {
      high = pattern[p + 2];
      p += 2;
    }
    if (c >= low && c <= high) found = true;
    ++p;
  }
  if (p >= pattern.size()) return false;  // no closing "]": no class
  ++p;
  // Even a negated class never matches '/', so wildcards stay within one path component.
  matched = found != negate && c != '/';
  return true;
}

// Matches pattern from p against text from t, and both must end together. A '.' at the start of a
// name has to be written out: "*", "?" and classes do not match it.
bool Match(const std::string& pattern, std::size_t p, const std::string& text, std::size_t t) {
  while (p < pattern.size()) {
    const bool atNameStart = t == 0 || text[t - 1] == '/';
    char c = pattern[p];
    if (c == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      if (t < text.size() && text[t] == '.' && atNameStart) return false;
      for (std::size_t end = t;; ++end) {
        if (Match(pattern, p, text, end)) return true;
        if (end >= text.size() || text[end] == '/') return false;
      }
    }
    // Comes after the star because a star may match nothing at the end of the text; everything
    // below needs a character.
    if (t >= text.size()) return false;
    if (c == '?') {
      if (text[t] == '/' || (text[t] == '.' && atNameStart)) return false;
      ++p;
    } else if (c == '[') {
      std::size_t q = p + 1;
      bool matched = false;
      if (text[t] == '.' && atNameStart) return false;
      if (InClass(pattern, q, text[t], matched)) {
        if (!matched) return false;
        p = q;
      } else {
        // An unclosed "[" stands for itself: "[ab" matches just the text "[ab".
        if (text[t] != '[') return false;
        ++p;
      }
    } else {
      // A backslash makes the next character literal, so "\*" matches an asterisk; at the very end
      // of the pattern it stands for itself.
      if (c == '\\' && p + 1 < pattern.size()) c = pattern[++p];
      if (text[t] != c) return false;
      ++p;
    }
    ++t;
  }
  return t == text.size();
}

}  // namespace

// Only '/' separates components, as a backslash in the pattern is an escape. Bytes are compared
// exactly, upper and lower case included, and "?" takes one byte.
bool MatchesPathPattern(const std::string& pattern, const std::string& text) {
  return Match(pattern, 0, text, 0);
}

int CurrentProcessId() {
  return static_cast<int>(GetCurrentProcessId());
}

std::uint64_t RandomSeed() {
  // random_device delivers 32 bits, so the upper half of the seed is zero.
  return std::random_device{}();
}

// Puts the errors a user can act on into plain words, such as the EBUSY that LinkFile sets, and
// leaves the rest to the C library.
std::string SystemErrorText(int errnoValue) {
  switch (errnoValue) {
    case EBUSY:
      return "it is open in another program";
    case ENXIO:
      return "the drive is not ready";
    case EACCES:
      return "access is denied";
    default:
      return std::strerror(errnoValue);
  }
}

}  // namespace bastidy
