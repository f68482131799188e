// Libraries loaded while the program runs (dlopen, LoadLibrary), for a
// dependency the program can do without.
#pragma once

#include <string>

namespace bastidy {

// Loads the library file `file`; null when it cannot, with the system's
// reason in `failure` (empty when it gives none).
void* LoadSharedLibrary(const std::string& file, std::string& failure);
// The address of the library's symbol `name`; null when it has none.
void* SharedLibrarySymbol(void* library, const char* name);
void UnloadSharedLibrary(void* library);

}  // namespace bastidy
