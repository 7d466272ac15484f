# Installation and packages.
#
# Linux (cmake --install build --prefix PREFIX, or the Debian package with
# PREFIX = /usr):
#   PREFIX/bin/probacc2
#   PREFIX/lib/tirsolek/tirsolek.so          (the tool finds it from bin/)
#   PREFIX/share/man/man1/probacc2.1.gz
#   PREFIX/share/doc/tirsolek/README.md, copyright, changelog.gz
#   PREFIX/share/tirsolek/verify/            (probacc2 verify's reference tables)
# Windows (the zip): probacc2.exe, tirsolek.dll and README.md side by side,
# the reference tables in verify/ beside them.
if(WIN32)
  set(TIRSOLEK_INSTALL_BINDIR .)
  set(TIRSOLEK_INSTALL_MODULEDIR .)
  set(TIRSOLEK_INSTALL_DOCDIR .)
  # The module is loaded at run time, never linked: no import library.
  install(PROGRAMS $<TARGET_FILE:tirsolek> DESTINATION ${TIRSOLEK_INSTALL_MODULEDIR})
  set(TIRSOLEK_INSTALL_VERIFYDIR verify)
else()
  set(TIRSOLEK_INSTALL_BINDIR bin)
  set(TIRSOLEK_INSTALL_MODULEDIR lib/tirsolek)
  set(TIRSOLEK_INSTALL_DOCDIR share/doc/tirsolek)
  set(TIRSOLEK_INSTALL_VERIFYDIR share/tirsolek/verify)
  # The module is mapped by the loader, never run: 0644, as Debian wants a
  # library. Installed as a target, it is stripped with the tool when the
  # package is made (CPACK_STRIP_FILES).
  install(TARGETS tirsolek LIBRARY DESTINATION ${TIRSOLEK_INSTALL_MODULEDIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  # The manual page and the changelog gzipped as Debian wants them: -9, and
  # -n so that no name or time stamp makes two builds differ (CMake's own
  # gzip writes the time). gzip is essential on Debian.
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog changelog_head LIMIT_COUNT 1)
  string(REGEX REPLACE "^tirsolek \\(([^)]*)\\) .*" "\\1" changelog_version "${changelog_head}")
  if(NOT changelog_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "cmake/debian/changelog starts with '${changelog_head}': "
                        "its first entry must be version ${PROJECT_VERSION}, the project's")
  endif()
  find_program(TIRSOLEK_GZIP gzip REQUIRED)
  set(gzipped)
  foreach(source docs/probacc2.1 cmake/debian/changelog)
    get_filename_component(name ${source} NAME)
    set(copy ${CMAKE_BINARY_DIR}/gzipped/${name})
    add_custom_command(OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${source} ${copy}
      COMMAND ${TIRSOLEK_GZIP} -9nf ${copy}
      DEPENDS ${CMAKE_SOURCE_DIR}/${source} VERBATIM)
    list(APPEND gzipped ${copy}.gz)
  endforeach()
  add_custom_target(tirsolek_gzipped_docs ALL DEPENDS ${gzipped})
  install(FILES ${CMAKE_BINARY_DIR}/gzipped/probacc2.1.gz DESTINATION share/man/man1)
  install(FILES ${CMAKE_BINARY_DIR}/gzipped/changelog.gz cmake/debian/copyright DESTINATION ${TIRSOLEK_INSTALL_DOCDIR})
endif()
install(FILES README.md DESTINATION ${TIRSOLEK_INSTALL_DOCDIR})
if(TARGET probacc2)
  install(TARGETS probacc2 RUNTIME DESTINATION ${TIRSOLEK_INSTALL_BINDIR})
  # The tables of probacc2 verify with their scripts (cli/CMakeLists.txt
  # lists them), and the release results.
  install(FILES ${TIRSOLEK_VERIFY_FILES} ${TIRSOLEK_VERIFY_DIR}/release_results.txt
          DESTINATION ${TIRSOLEK_INSTALL_VERIFYDIR})
endif()

# Checks of the built tool that need no test framework: the manual page
# names the options the help texts name, an installed tree runs the example
# without --module, and the build tree passes its installation check.
if(TIRSOLEK_TESTS AND TARGET probacc2 AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME probacc2_manual_page
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:probacc2> -DMANUAL=${CMAKE_SOURCE_DIR}/docs/probacc2.1
            -P ${CMAKE_SOURCE_DIR}/tools/check_manual_page.cmake)
  add_test(NAME probacc2_installed
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_BINARY_DIR}/install-check
            -P ${CMAKE_SOURCE_DIR}/tools/check_install.cmake)
  add_test(NAME probacc2_verify COMMAND probacc2 verify)
  set_tests_properties(probacc2_manual_page probacc2_installed probacc2_verify PROPERTIES LABELS install)
endif()

# ---- Packages: cpack -G DEB in a Linux build, cpack -G ZIP in build-win ----
set(CPACK_PACKAGE_NAME tirsolek)
set(CPACK_PACKAGE_VENDOR "tirsolek")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PROBACC2 module and probacc2 tool: double-sampling acceptance probabilities")
# Lines of at most 80 characters: the package's description shows as written.
set(CPACK_PACKAGE_DESCRIPTION [[
tirsolek is a loadable function module for a host statistics environment
that adds PROBACC2, the probability that a lot is accepted under a
double-sampling plan (binomial or hypergeometric). probacc2 is its
command-line host: single evaluations, operating characteristic curves
with their risk points and plots, plan design and assessment, HTML
reports and CSV batches.]])
# A placeholder on a reserved domain (.invalid never resolves): the project
# has no public address yet.
set(CPACK_PACKAGE_CONTACT "tirsolek maintainers <maintainers@tirsolek.invalid>")
# The options decided when cpack runs, not when CMake configures: whether
# dpkg-shlibdeps can find the package's dependencies.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack_project.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "tirsolek-${PROJECT_VERSION}-win64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  # Shipped in the package only: what lintian is told to accept, and why.
  install(FILES cmake/debian/lintian-overrides DESTINATION share/lintian/overrides
          RENAME tirsolek COMPONENT debian-package EXCLUDE_FROM_ALL)
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
      "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian-package;/")
endif()
include(CPack)
