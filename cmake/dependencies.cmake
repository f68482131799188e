# The libraries the program is built on, all from Debian packages (the
# README says why each one).
if(CMAKE_CROSSCOMPILING)
  # The Windows build: Debian has these header-only libraries for the host
  # alone, and their headers serve the target as they are, each seen through
  # a directory of its own so that no other host header is. libgit2 has no
  # MinGW build; the engine does without it (see engine/CMakeLists.txt).
  function(bastidy_host_headers target directory)
    set(root ${CMAKE_BINARY_DIR}/host-headers/${target})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK /usr/include/${directory} ${root}/${directory} SYMBOLIC)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    target_include_directories(${target} SYSTEM INTERFACE ${root})
  endfunction()
  bastidy_host_headers(tomlplusplus_headers toml++)
  target_compile_definitions(tomlplusplus_headers INTERFACE TOML_HEADER_ONLY=1)
  bastidy_host_headers(cli11_headers CLI)
  add_library(CLI11::CLI11 ALIAS cli11_headers)
  bastidy_host_headers(dtl_headers dtl)
  add_library(dtl::dtl ALIAS dtl_headers)
  bastidy_host_headers(nlohmann_json_headers nlohmann)
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json_headers)
  return()
endif()
find_package(PkgConfig REQUIRED)
# libgit2: the patience diff behind --diff, and git's ignore rules for trees.
# The program is not linked with it: it loads the library when one of those
# is first needed, by the SONAME of the one found here. The tests, which make
# repositories of their own, link it.
pkg_check_modules(LIBGIT2 REQUIRED IMPORTED_TARGET libgit2)
add_library(libgit2_headers INTERFACE)
target_include_directories(libgit2_headers SYSTEM INTERFACE ${LIBGIT2_INCLUDE_DIRS})
target_compile_options(libgit2_headers INTERFACE ${LIBGIT2_CFLAGS_OTHER})
find_library(BASTIDY_LIBGIT2_LIBRARY NAMES git2 HINTS ${LIBGIT2_LIBRARY_DIRS} NO_CACHE)
if(NOT BASTIDY_LIBGIT2_LIBRARY)
  message(FATAL_ERROR "libgit2's shared library is not found (looked in ${LIBGIT2_LIBRARY_DIRS})")
endif()
execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${BASTIDY_LIBGIT2_LIBRARY}
                OUTPUT_VARIABLE libgit2_dump ERROR_QUIET)
if(NOT libgit2_dump MATCHES "SONAME +([^ \n]+)")
  message(FATAL_ERROR "no SONAME in ${BASTIDY_LIBGIT2_LIBRARY} (${CMAKE_OBJDUMP} -p)")
endif()
set(BASTIDY_LIBGIT2_SONAME ${CMAKE_MATCH_1})
# The Debian package that holds it, for the .deb's dependencies: the program
# does not link it, so dpkg-shlibdeps cannot see it. The package's shlibs
# entry ("libgit2 1.5 libgit2-1.5 (>= 1.5.1+ds)") gives the dependency
# dpkg-shlibdeps would write; without one the package name alone is used.
get_filename_component(libgit2_directory ${BASTIDY_LIBGIT2_LIBRARY} DIRECTORY)
set(BASTIDY_LIBGIT2_DEPENDENCY "")
foreach(directory ${libgit2_directory} /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
  execute_process(COMMAND dpkg-query -S ${directory}/${BASTIDY_LIBGIT2_SONAME}
                  OUTPUT_VARIABLE owner ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0 AND owner MATCHES "^([^:, ]+)")
    set(package ${CMAKE_MATCH_1})
    set(BASTIDY_LIBGIT2_DEPENDENCY ${package})
    execute_process(COMMAND dpkg-query --control-show ${package} shlibs
                    OUTPUT_VARIABLE shlibs ERROR_QUIET RESULT_VARIABLE status)
    if(status EQUAL 0 AND shlibs MATCHES "^[^ \n]+ [^ \n]+ (${package}[^\n]*)")
      set(BASTIDY_LIBGIT2_DEPENDENCY ${CMAKE_MATCH_1})
    endif()
    break()
  endif()
endforeach()
message(STATUS "libgit2 is loaded as ${BASTIDY_LIBGIT2_SONAME}; the .deb depends on ${BASTIDY_LIBGIT2_DEPENDENCY}")
# toml++: the .bastidy.toml configuration file. Debian's package also has a
# compiled library, but the program uses the header alone
# (TOML_HEADER_ONLY=1; only engine/tree/config_file.cpp includes it): one
# shared library less to map at every start, and libstdc++ can then be
# linked statically.
find_package(tomlplusplus REQUIRED)
add_library(tomlplusplus_headers INTERFACE)
target_include_directories(tomlplusplus_headers SYSTEM INTERFACE
                           $<TARGET_PROPERTY:tomlplusplus::tomlplusplus,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(tomlplusplus_headers INTERFACE TOML_HEADER_ONLY=1)
# CLI11 (header-only): the command-line options.
find_package(CLI11 REQUIRED)
# nlohmann/json (header-only): the JSON of --list --output-format=json and
# of the language server's messages.
find_package(nlohmann_json 3 REQUIRED)
