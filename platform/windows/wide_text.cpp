/*
 * Converts text between UTF-8 and UTF-16, readies file names for wide Windows calls and maps
 * Windows error codes to errno values. Both conversions call the API twice, first for the length
 * and then for the text. WidePath builds on the first of them and lengthens only long names.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <cerrno>

namespace bastidy {

namespace {

// Beyond this, some calls refuse a plain name; the prefix must then carry
// an absolute one.
constexpr std::size_t kShortPathLimit = 240;

}  // namespace

std::wstring WideFromUtf8(const std::string& text) {
  // The API treats a zero input length as an error, so empty text returns early.
  if (text.empty()) return {};
  int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                      nullptr, nullptr);
  return narrow;
}

std::wstring WidePath(const std::string& name) {
  std::wstring wide = WideFromUtf8(name);
  if (wide.size() < kShortPathLimit || wide.starts_with(L"\\\\?\\")) return wide;
  // This first call counts the terminating null; the second returns the length without it, so the
  // resize drops that extra character.
  DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  full.resize(length);
  // A network name swaps its two leading backslashes for the UNC form: \\server\share\a becomes
  // \\?\UNC\server\share\a.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

int ErrnoFromWindowsError(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    // A missing directory on the way gives ENOTDIR, which keeps it apart from a missing file,
    // ENOENT.
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_READY:
    case ERROR_BAD_UNIT:
    case ERROR_INVALID_DRIVE:
    case ERROR_DEV_NOT_EXIST:
      return ENXIO;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
      return EIO;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return EINVAL;
  }
}

// Call it straight after the failing call, since another Windows call in between may replace the
// last error.
void SetErrnoFromLastError() {
  errno = ErrnoFromWindowsError(GetLastError());
}

}  // namespace bastidy
