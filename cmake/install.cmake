# Installation and packages.
#
# Linux (cmake --install build --prefix PREFIX, or the Debian package with
# PREFIX = /usr):
#   PREFIX/bin/probacc2
#   PREFIX/lib/tirsolek/tirsolek.so          (the tool finds it from bin/)
#   PREFIX/share/man/man1/probacc2.1
#   PREFIX/share/doc/tirsolek/README.md
# Windows (the zip): probacc2.exe, tirsolek.dll and README.md side by side.
if(WIN32)
  set(TIRSOLEK_INSTALL_BINDIR .)
  set(TIRSOLEK_INSTALL_MODULEDIR .)
  set(TIRSOLEK_INSTALL_DOCDIR .)
else()
  set(TIRSOLEK_INSTALL_BINDIR bin)
  set(TIRSOLEK_INSTALL_MODULEDIR lib/tirsolek)
  set(TIRSOLEK_INSTALL_DOCDIR share/doc/tirsolek)
  install(FILES docs/probacc2.1 DESTINATION share/man/man1)
endif()
# The module is loaded at run time, never linked: no import library, no
# development files.
install(PROGRAMS $<TARGET_FILE:tirsolek> DESTINATION ${TIRSOLEK_INSTALL_MODULEDIR})
install(FILES README.md DESTINATION ${TIRSOLEK_INSTALL_DOCDIR})
if(TARGET probacc2)
  install(TARGETS probacc2 RUNTIME DESTINATION ${TIRSOLEK_INSTALL_BINDIR})
endif()

# Checks of the built tool that need no test framework: the manual page
# names the options the help texts name, and an installed tree runs the
# example without --module.
if(TIRSOLEK_TESTS AND TARGET probacc2 AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME probacc2_manual_page
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:probacc2> -DMANUAL=${CMAKE_SOURCE_DIR}/docs/probacc2.1
            -P ${CMAKE_SOURCE_DIR}/tools/check_manual_page.cmake)
  add_test(NAME probacc2_installed
    COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_BINARY_DIR}/install-check
            -P ${CMAKE_SOURCE_DIR}/tools/check_install.cmake)
  set_tests_properties(probacc2_manual_page probacc2_installed PROPERTIES LABELS install)
endif()

# ---- Packages: cpack -G DEB in a Linux build, cpack -G ZIP in build-win ----
set(CPACK_PACKAGE_NAME tirsolek)
set(CPACK_PACKAGE_VENDOR "tirsolek")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "double-sampling acceptance probabilities: the PROBACC2 module and the probacc2 tool")
set(CPACK_PACKAGE_DESCRIPTION
  "tirsolek is a loadable function module for a host statistics environment that adds PROBACC2, the probability that a lot is accepted under a double-sampling plan (binomial or hypergeometric). probacc2 is its command-line host: single evaluations, operating characteristic curves with their risk points and plots, and CSV batches.")
set(CPACK_PACKAGE_CONTACT "tirsolek maintainers <tirsolek@localhost>")
set(CPACK_STRIP_FILES OFF)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "tirsolek-${PROJECT_VERSION}-win64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  find_program(TIRSOLEK_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(TIRSOLEK_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    # What the tool and the module link: the C library and libstdc++.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 11), libgcc-s1")
  endif()
endif()
include(CPack)
