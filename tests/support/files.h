// Whole files read and written byte for byte, for tests.
#pragma once

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bastidy {

// Creates or replaces the file with exactly these bytes.
inline void WriteFile(const std::filesystem::path& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// The file's bytes; "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Whether the name exists, a dangling symbolic link included.
inline bool Exists(const std::filesystem::path& name) {
#ifdef _WIN32
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ignored));
#else
  struct stat status {};
  return ::lstat(name.c_str(), &status) == 0;
#endif
}

}  // namespace bastidy
