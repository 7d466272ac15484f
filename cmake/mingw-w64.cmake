# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64)
# and its tests run under wine64:
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#   cmake --build build-win -j8 && ctest --test-dir build-win
#
# The posix-threads flavour of the compiler gives the test programs
# std::thread and std::mutex; everything they need is linked statically, so
# neither the module nor a test program needs a DLL besides the system's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TIRSOLEK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TIRSOLEK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIRSOLEK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TIRSOLEK_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${TIRSOLEK_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${TIRSOLEK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here (test programs, gtest discovery) run under wine64
# through cmake/wine-run.sh, with a prefix of their own in the build tree and
# wine's diagnostics off. The prefix is created once by the build (target
# wine_prefix, tests/CMakeLists.txt) before anything runs in it.
find_program(TIRSOLEK_WINE NAMES wine NO_CMAKE_FIND_ROOT_PATH)
if(TIRSOLEK_WINE AND NOT DEFINED CACHE{CMAKE_CROSSCOMPILING_EMULATOR})
  set(TIRSOLEK_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix for running the test programs")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /bin/sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${TIRSOLEK_WINEPREFIX}
      CACHE STRING "Runs the cross-built programs")
endif()
