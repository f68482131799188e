# make install: the program and its man page under CMAKE_INSTALL_PREFIX
# (DESTDIR honoured); make package: a .deb of the same files through CPack,
# its dependencies found by dpkg-shlibdeps, and libgit2's package, which the
# program loads only when it needs it and so does not link.
include(GNUInstallDirs)
install(TARGETS bastidy RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/doc/bastidy.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bastidy)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "bastidy developers <bastidy@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puts the SUBs and FUNCTIONs of BASIC sources in order")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "bastidy tidies PowerBASIC, QuickBASIC and QB64 sources: code outside\n procedures first, then every SUB and FUNCTION sorted by its header.\n A full-screen text-mode program and a command line for scripts, CI\n and editors.")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(BASTIDY_LIBGIT2_DEPENDENCY)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${BASTIDY_LIBGIT2_DEPENDENCY}")
endif()
set(CPACK_STRIP_FILES ON)
# Only the program's own files, not those of the test and benchmark
# targets.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};bastidy;ALL;/")
include(CPack)
