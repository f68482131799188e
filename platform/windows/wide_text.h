// UTF-8 names of the program as the UTF-16 names of the wide Windows API,
// and back.
#pragma once

#include <string>

namespace bastidy {

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

// A file name for the wide API: UTF-16, and a name too long for the old
// 260-character limit made absolute with the \\?\ prefix that lifts it.
std::wstring WidePath(const std::string& name);

// The errno value for a Windows error code.
int ErrnoFromWindowsError(unsigned long code);
// Sets errno from GetLastError().
void SetErrnoFromLastError();

}  // namespace bastidy
