/*
 * Loads, queries and unloads shared libraries through the dynamic loader.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace bastidy {

void* LoadSharedLibrary(const std::string& file, std::string& failure) {
  // RTLD_NOW makes an unresolved function fail here rather than at its first call.
  void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    failure = reason ? reason : "";
  }
  return library;
}

void* SharedLibrarySymbol(void* library, const char* name) {
  return ::dlsym(library, name);
}

void UnloadSharedLibrary(void* library) {
  ::dlclose(library);
}

}  // namespace bastidy
