# The page's checks in the main build's tests, when emscripten and node are
# installed (.ci/run installs them; without them one test says so and is
# skipped):
#   web.Build                   builds the page and its wasm core into build/web
#   web.CoreBitsAgainstModule   1 000 000 seeded PROBACC2 calls of both models
#                               through the wasm core against the Linux module
find_program(TIRSOLEK_EMCMAKE emcmake)
find_program(TIRSOLEK_NODE node)
find_program(TIRSOLEK_PYTHON3 python3)
set(TIRSOLEK_EMSCRIPTEN_MUSL_MATH /usr/share/emscripten/system/lib/libc/musl/src/math)
if(TIRSOLEK_EMCMAKE)
  execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE emscripten_root
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(emscripten_root)
    set(TIRSOLEK_EMSCRIPTEN_MUSL_MATH ${emscripten_root}/system/lib/libc/musl/src/math)
  endif()
endif()

if(NOT TIRSOLEK_EMCMAKE OR NOT TIRSOLEK_NODE OR NOT TIRSOLEK_PYTHON3
   OR NOT EXISTS ${TIRSOLEK_EMSCRIPTEN_MUSL_MATH}/log.c OR WIN32)
  add_test(NAME web.Checks COMMAND ${CMAKE_COMMAND} -E echo
           "web checks skipped: emscripten, nodejs and python3 are needed (apt-get install --no-install-recommends emscripten nodejs)")
  set_tests_properties(web.Checks PROPERTIES SKIP_REGULAR_EXPRESSION "skipped" LABELS web)
  return()
endif()

# emscripten's own logarithm and cube root (musl's), built natively: preloaded
# into the Linux module they leave no difference between it and the wasm
# core, which shows that what differs otherwise is the C runtimes'.
add_library(emscripten_libm SHARED
  ${TIRSOLEK_EMSCRIPTEN_MUSL_MATH}/log.c
  ${TIRSOLEK_EMSCRIPTEN_MUSL_MATH}/log_data.c
  ${TIRSOLEK_EMSCRIPTEN_MUSL_MATH}/cbrt.c)
target_include_directories(emscripten_libm PRIVATE ${CMAKE_SOURCE_DIR}/web/tests/musl_libm)
target_compile_definitions(emscripten_libm PRIVATE hidden=)
target_compile_options(emscripten_libm PRIVATE -w)

set(TIRSOLEK_WEB_BUILD ${CMAKE_BINARY_DIR}/web)
add_test(NAME web.Build COMMAND sh ${CMAKE_SOURCE_DIR}/web/build.sh ${TIRSOLEK_WEB_BUILD})
set_tests_properties(web.Build PROPERTIES FIXTURES_SETUP web SKIP_RETURN_CODE 77 LABELS web)

add_test(NAME web.CoreBitsAgainstModule
         COMMAND ${TIRSOLEK_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/compare_module_results.py
                 --against wasm --linux-build ${CMAKE_BINARY_DIR} --web-build ${TIRSOLEK_WEB_BUILD}
                 --emscripten-libm $<TARGET_FILE:emscripten_libm> --count 1000000)
set_tests_properties(web.CoreBitsAgainstModule PROPERTIES FIXTURES_REQUIRED web LABELS web TIMEOUT 600)
