// clang 14 cannot use the std::source_location of GCC's standard library
// (it lacks the compiler builtin behind it), and the fuzz targets are the
// only part built with clang. They get this stand-in, which records the
// file and line the error numbers are made from.
#pragma once

#include <source_location>

#if !defined(__cpp_lib_source_location)
namespace std {
struct source_location {
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           unsigned line = __builtin_LINE()) noexcept {
    source_location where;
    where.file_ = file;
    where.line_ = line;
    return where;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return 0; }
  constexpr const char* function_name() const noexcept { return ""; }

  const char* file_ = "";
  unsigned line_ = 0;
};
}  // namespace std
#endif
