cmake_minimum_required(VERSION 3.25)
# An installed tree: the files where a Linux user expects them, the
# installed tool finds the installed module without --module, and its
# installation check passes on the installed reference tables:
#   cmake -DBUILD=build -DPREFIX=/tmp/prefix -P tools/check_install.cmake
foreach(var BUILD PREFIX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "give -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                OUTPUT_QUIET RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()
foreach(file bin/probacc2 lib/tirsolek/tirsolek.so share/man/man1/probacc2.1.gz share/doc/tirsolek/README.md
                     share/doc/tirsolek/copyright share/doc/tirsolek/changelog.gz
                     share/tirsolek/verify/probacc2_reference.txt share/tirsolek/verify/make_probacc2_reference.py
                     share/tirsolek/verify/release_results.txt)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "${file} is not installed")
  endif()
endforeach()

# 0.9^5 + 5 * 0.1 * 0.9^4 * 0.9^5 = 0.7842002445 exactly, and printed so.
execute_process(COMMAND ${PREFIX}/bin/probacc2 0 2 1 5 5 0.1
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "0.7842002445")
  message(FATAL_ERROR "the installed probacc2 printed '${out}' (exit ${rc}): ${err}")
endif()

execute_process(COMMAND ${PREFIX}/bin/probacc2 verify --report ${PREFIX}/iq.html
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(FIND "${out}" "references ${PREFIX}/share/tirsolek/verify\n" installed_tables)
if(NOT rc EQUAL 0 OR installed_tables EQUAL -1 OR NOT out MATCHES "verify: passed")
  message(FATAL_ERROR "the installed probacc2 verify (exit ${rc}):\n${out}${err}")
endif()

# Started through a link in another folder (a user's ~/bin), it still finds
# the module from where it really lies.
file(MAKE_DIRECTORY ${PREFIX}/elsewhere)
file(CREATE_LINK ${PREFIX}/bin/probacc2 ${PREFIX}/elsewhere/probacc2 SYMBOLIC)
execute_process(COMMAND ${PREFIX}/elsewhere/probacc2 0 2 1 5 5 0.1
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "0.7842002445")
  message(FATAL_ERROR "probacc2 started through a link printed '${out}' (exit ${rc}): ${err}")
endif()
file(REMOVE_RECURSE ${PREFIX})
