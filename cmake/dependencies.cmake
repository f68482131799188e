# The libraries the program is built on, all from Debian packages (the
# README says why each one).
if(CMAKE_CROSSCOMPILING)
  # The Windows build: Debian has these header-only libraries for the host
  # alone, and their headers serve the target as they are, each seen through
  # a directory of its own so that no other host header is. libgit2 has no
  # MinGW build; the engine does without it (see organizer/CMakeLists.txt).
  function(bastidy_host_headers target directory)
    set(root ${CMAKE_BINARY_DIR}/host-headers/${target})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK /usr/include/${directory} ${root}/${directory} SYMBOLIC)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    target_include_directories(${target} SYSTEM INTERFACE ${root})
  endfunction()
  bastidy_host_headers(tomlplusplus_headers toml++)
  target_compile_definitions(tomlplusplus_headers INTERFACE TOML_HEADER_ONLY=1)
  add_library(tomlplusplus::tomlplusplus ALIAS tomlplusplus_headers)
  bastidy_host_headers(cli11_headers CLI)
  add_library(CLI11::CLI11 ALIAS cli11_headers)
  bastidy_host_headers(dtl_headers dtl)
  add_library(dtl::dtl ALIAS dtl_headers)
  return()
endif()
find_package(PkgConfig REQUIRED)
# libgit2: the patience diff behind --diff, and git's ignore rules for trees.
pkg_check_modules(LIBGIT2 REQUIRED IMPORTED_TARGET libgit2)
# toml++ (header-only): the .bastidy.toml configuration file.
find_package(tomlplusplus REQUIRED)
# CLI11 (header-only): the command-line options.
find_package(CLI11 REQUIRED)
