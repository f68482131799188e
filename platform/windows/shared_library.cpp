/*
 * Loads a library through the Win32 loader and hands its module handle out as an opaque pointer,
 * which symbol lookup and unloading cast back.
 */
#include "platform/shared_library.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace bastidy {

void* LoadSharedLibrary(const std::string& file, std::string& failure) {
  HMODULE library = ::LoadLibraryW(WideFromUtf8(file).c_str());
  // On success `failure` keeps its old text, so test the returned pointer.
  if (library == nullptr) failure = "error " + std::to_string(::GetLastError());
  return reinterpret_cast<void*>(library);
}

void* SharedLibrarySymbol(void* library, const char* name) {
  // Export names are narrow even in the wide API; an absent one gives null.
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

void UnloadSharedLibrary(void* library) {
  ::FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace bastidy
