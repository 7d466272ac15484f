# The page in the main build (included from the top CMakeLists.txt).
#
# With emscripten and node installed (TIRSOLEK_WEB, on by default where they
# are found), the target `web` builds the page and its wasm core into
# build/web (web/build.sh, the same build as `make web`), the packages carry
# it (share/tirsolek/web; beside probacc2.exe in the Windows zip), and the
# tests check it:
#   web.CoreBitsAgainstModule   1 000 000 seeded PROBACC2 calls of both models
#                               through the wasm core against the Linux module
#   web.PageModules             the page's own modules under node's test runner
#   web.AnalysisAgainstTool     the core's curve tables, risk points, AOQL and
#                               designs against the tool's, number for number
#   web.Browser                 the page in headless chromium (skipped without
#                               chromium or web/node_modules: cd web && npm ci)
#   web.SameRecordsAcrossFrontEnds  300 seeded requests and fixtures through the
#                               tool, the page's core and the Python package:
#                               the same outputs, refusals and exit codes, every
#                               number to the bit (tools/compare_front_ends.py)
# Without them one test says what is missing and is skipped. Always:
#   web.CharconvCompat          the wasm build's number conversions (native)
find_program(TIRSOLEK_EMCMAKE emcmake)
find_program(TIRSOLEK_NODE node)
find_program(TIRSOLEK_PYTHON3 python3)
set(web_found OFF)
if(TIRSOLEK_EMCMAKE AND TIRSOLEK_NODE)
  set(web_found ON)
endif()
option(TIRSOLEK_WEB "Build the page (web/) with emscripten, package and check it" ${web_found})

if(TIRSOLEK_TESTS AND NOT CMAKE_CROSSCOMPILING)
  add_executable(test_charconv_compat ${CMAKE_SOURCE_DIR}/web/tests/charconv_compat_test.cpp)
  target_include_directories(test_charconv_compat PRIVATE ${CMAKE_SOURCE_DIR})
  add_test(NAME web.CharconvCompat COMMAND test_charconv_compat 100000)
  set_tests_properties(web.CharconvCompat PROPERTIES LABELS "unit;web")
endif()

if(NOT TIRSOLEK_WEB OR NOT web_found)
  if(TIRSOLEK_TESTS AND NOT CMAKE_CROSSCOMPILING)
    add_test(NAME web.Checks COMMAND ${CMAKE_COMMAND} -E echo
             "web checks skipped: the page needs emscripten and nodejs (apt-get install --no-install-recommends emscripten nodejs), and TIRSOLEK_WEB on")
    set_tests_properties(web.Checks PROPERTIES SKIP_REGULAR_EXPRESSION "skipped" LABELS web)
  endif()
  return()
endif()

set(TIRSOLEK_WEB_BUILD ${CMAKE_BINARY_DIR}/web)
set(TIRSOLEK_PAGE_FILES index.html style.css tirsolek_page.js tirsolek_core.js)
list(TRANSFORM TIRSOLEK_PAGE_FILES PREPEND ${TIRSOLEK_WEB_BUILD}/ OUTPUT_VARIABLE page_outputs)
# Always run; the page's own build does only what changed. It runs its own
# two jobs, outside this build's job server (MAKEFLAGS of its own), and
# treats warnings as this build does.
if(TIRSOLEK_WERROR)
  set(web_werror ON)
else()
  set(web_werror OFF)
endif()
add_custom_target(web ALL
  COMMAND ${CMAKE_COMMAND} -E env MAKEFLAGS=--no-print-directory JOBS=2 TIRSOLEK_WERROR=${web_werror}
          sh ${CMAKE_SOURCE_DIR}/web/build.sh ${TIRSOLEK_WEB_BUILD}
  BYPRODUCTS ${page_outputs}
  COMMENT "The page and its wasm core (build/web)"
  VERBATIM)
if(WIN32)
  install(FILES ${page_outputs} DESTINATION web)
else()
  install(FILES ${page_outputs} DESTINATION share/tirsolek/web)
endif()

if(NOT TIRSOLEK_TESTS OR CMAKE_CROSSCOMPILING)
  return()
endif()

# emscripten's own logarithm and cube root (musl's), built natively: preloaded
# into the Linux module they leave no difference between it and the wasm
# core, which shows that what differs otherwise is the C runtimes'.
set(TIRSOLEK_EMSCRIPTEN_MUSL_MATH /usr/share/emscripten/system/lib/libc/musl/src/math)
execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE emscripten_root
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(emscripten_root)
  set(TIRSOLEK_EMSCRIPTEN_MUSL_MATH ${emscripten_root}/system/lib/libc/musl/src/math)
endif()
if(TIRSOLEK_PYTHON3 AND EXISTS ${TIRSOLEK_EMSCRIPTEN_MUSL_MATH}/log.c)
  add_library(emscripten_libm SHARED
    ${TIRSOLEK_EMSCRIPTEN_MUSL_MATH}/log.c
    ${TIRSOLEK_EMSCRIPTEN_MUSL_MATH}/log_data.c
    ${TIRSOLEK_EMSCRIPTEN_MUSL_MATH}/cbrt.c)
  target_include_directories(emscripten_libm PRIVATE ${CMAKE_SOURCE_DIR}/web/tests/musl_libm)
  target_compile_definitions(emscripten_libm PRIVATE hidden=)
  target_compile_options(emscripten_libm PRIVATE -w)
  add_test(NAME web.CoreBitsAgainstModule
           COMMAND ${TIRSOLEK_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/compare_module_results.py
                   --against wasm --linux-build ${CMAKE_BINARY_DIR} --web-build ${TIRSOLEK_WEB_BUILD}
                   --emscripten-libm $<TARGET_FILE:emscripten_libm> --count 1000000)
  set_tests_properties(web.CoreBitsAgainstModule PROPERTIES LABELS web TIMEOUT 900)
endif()

add_test(NAME web.PageModules COMMAND ${TIRSOLEK_NODE} --test ${CMAKE_SOURCE_DIR}/web/tests/modules.test.mjs)
set_tests_properties(web.PageModules PROPERTIES LABELS web)

if(TARGET probacc2)
  add_test(NAME web.AnalysisAgainstTool COMMAND ${TIRSOLEK_NODE} --test ${CMAKE_SOURCE_DIR}/web/tests/analysis.test.mjs)
  set_tests_properties(web.AnalysisAgainstTool PROPERTIES LABELS web TIMEOUT 300
    ENVIRONMENT "TIRSOLEK_WEB_BUILD=${TIRSOLEK_WEB_BUILD};TIRSOLEK_PROBACC2=$<TARGET_FILE:probacc2>")
  if(TIRSOLEK_PYTHON3)
    set(front_ends_libm "")
    if(TARGET emscripten_libm)
      set(front_ends_libm --emscripten-libm $<TARGET_FILE:emscripten_libm>)
    endif()
    add_test(NAME web.SameRecordsAcrossFrontEnds
             COMMAND ${TIRSOLEK_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/compare_front_ends.py
                     --tool $<TARGET_FILE:probacc2> --web-build ${TIRSOLEK_WEB_BUILD} --node ${TIRSOLEK_NODE}
                     --python-build ${CMAKE_BINARY_DIR} ${front_ends_libm} --count 300)
    set_tests_properties(web.SameRecordsAcrossFrontEnds PROPERTIES LABELS "web;front_ends" TIMEOUT 300)
  endif()
  add_test(NAME web.Browser COMMAND ${TIRSOLEK_NODE} ${CMAKE_SOURCE_DIR}/web/tests/browser.test.mjs)
  set_tests_properties(web.Browser PROPERTIES
    LABELS web SKIP_RETURN_CODE 77 TIMEOUT 900
    ENVIRONMENT "TIRSOLEK_WEB_BUILD=${TIRSOLEK_WEB_BUILD};TIRSOLEK_PROBACC2=$<TARGET_FILE:probacc2>;TIRSOLEK_SCREENSHOTS=${CMAKE_BINARY_DIR}/web-screenshots")
endif()
