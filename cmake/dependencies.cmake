# The libraries the program is built on, all from Debian packages (the
# README says why each one).
find_package(PkgConfig REQUIRED)
# libgit2: the patience diff behind --diff, and git's ignore rules for trees.
pkg_check_modules(LIBGIT2 REQUIRED IMPORTED_TARGET libgit2)
# toml++ (header-only): the .bastidy.toml configuration file.
find_package(tomlplusplus REQUIRED)
# CLI11 (header-only): the command-line options.
find_package(CLI11 REQUIRED)
