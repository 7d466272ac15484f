# Read by cpack for each package it makes (CPACK_PROJECT_CONFIG_FILE), so
# that what it decides holds for the tools present when the package is made.
#
# The Debian package's dependencies: CPack finds them with dpkg-shlibdeps
# (dpkg-dev), which needs file to tell the package's programs apart; where
# either is missing the package names the three libraries the tool and the
# module link, at least at the versions this machine built against.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(tirsolek_dpkg_shlibdeps dpkg-shlibdeps)
  find_program(tirsolek_file file)
  if(tirsolek_dpkg_shlibdeps AND tirsolek_file)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(depends)
    foreach(library libc6 libgcc-s1 libstdc++6)
      execute_process(COMMAND dpkg-query -W -f=\${Version} ${library}
                      OUTPUT_VARIABLE version RESULT_VARIABLE rc ERROR_QUIET)
      # The upstream part: no epoch, no Debian revision.
      string(REGEX REPLACE "^[0-9]+:" "" version "${version}")
      string(REGEX REPLACE "-[^-]*$" "" version "${version}")
      if(rc EQUAL 0 AND version)
        list(APPEND depends "${library} (>= ${version})")
      else()
        list(APPEND depends "${library}")
      endif()
    endforeach()
    list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
    message(STATUS "tirsolek: no dpkg-shlibdeps or no file (dpkg-dev, file): Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
  endif()
endif()
