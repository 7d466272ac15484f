# Fails when a source includes a layer it may not see.
#
#   cmake -DSOURCE_DIR=<tree> -P tools/check_layers.cmake
#
# The module's layers, lowest first: platform/, numeric/, probacc2/,
# module/; each may include its own layer and those below it, and module/
# also the generated "build_stamp.h". A layer's subfolders belong to it
# (numeric/lanes/ is the numeric layer).
# The tool's layers, lowest first (platform/ beneath them all): text/ (numbers and text, a leaf: nothing of
# the module), plans/ (the plan analysis; also numeric/ and
# probacc2/), render/ (SVG, HTML, JSON), answers/ (what the front ends share;
# also numeric/host_values.h and numeric/limits.h), cli/ (the commands; also
# numeric/host_values.h and numeric/limits.h, the largest count). A command
# that goes through answers/ (THIN_cli) sees answers/, text/, cli/ and
# platform/ only: it reads its words into a raw request and shows the record,
# and composes nothing of plans/ or render/ itself. render/ includes no
# acceptance source (DENIED_render): it computes nothing. Only
# answers/module_source.{h,cpp} includes host/, the reference host that loads
# the module. The other front ends' C++ (python/src/, web/core/,
# r/tirsolek/src/) sees the tool's layers but not cli/ or host/; tests/,
# bench/ and tools/ are not examined.
# Includes are read by their path from the top of the tree
# ("numeric/kernels.h"); system headers (<...>) are not examined.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -P check_layers.cmake")
endif()

set(LAYERS platform numeric probacc2 module text plans render answers cli python/src web/core r/tirsolek/src)
# The folders each layer may include.
set(SEES_platform platform)
set(SEES_numeric platform numeric)
set(SEES_probacc2 platform numeric probacc2)
set(SEES_module platform numeric probacc2 module)
set(SEES_text platform text)
set(SEES_plans platform text plans numeric probacc2)
set(SEES_render platform text plans render)
set(SEES_answers platform text plans render answers)
set(SEES_cli platform text plans render answers cli)
# The other front ends, beside cli/: the Python extension, the page's core
# and the R package's library. None sees cli/ or host/.
set(SEES_python/src platform text plans render answers python)
set(SEES_web/core platform text plans render answers web)
set(SEES_r/tirsolek/src platform text plans render answers)
# The commands that go through answers/, and what they may see.
set(THIN_cli cli/commands/cmd_evaluate.cpp cli/commands/cmd_oc.cpp cli/commands/cmd_assess.cpp
             cli/commands/cmd_report.cpp cli/commands/cmd_compare.cpp cli/commands/cmd_design.cpp
             cli/commands/cmd_table.cpp cli/commands/cmd_scheme.cpp
             cli/commands/cmd_switch.cpp)
set(SEES_THIN platform text answers cli)
# Single files a layer may include beyond its folders.
set(FILES_module build_stamp.h)
set(FILES_answers numeric/host_values.h numeric/limits.h)
set(FILES_cli numeric/host_values.h numeric/limits.h)
set(FILES_python/src numeric/host_values.h numeric/limits.h)
set(FILES_web/core numeric/host_values.h numeric/limits.h)
set(FILES_r/tirsolek/src numeric/host_values.h numeric/limits.h)
# The page's own PROBACC2 entry (the bit check's) and its stand-in for the
# 4-lane loops belong to the module's side of the wasm core.
set(MODULE_SIDE web/core/probacc2_abi.cpp web/core/lanes4_absent.cpp)
set(SEES_MODULE_SIDE platform numeric probacc2 web)
# Headers a layer may not include although their folder is below it:
# render/ draws finished records and calls no acceptance source.
set(DENIED_render plans/acceptance_source.h plans/in_process_source.h plans/first_failure.h)
# The files that may include host/.
set(HOST_USERS answers/module_source.h answers/module_source.cpp)

set(violations "")
set(examined 0)
foreach(layer IN LISTS LAYERS)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    math(EXPR examined "${examined} + 1")
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    set(sees ${SEES_${layer}})
    if(shown IN_LIST THIN_${layer})
      set(sees ${SEES_THIN})
    elseif(shown IN_LIST MODULE_SIDE)
      set(sees ${SEES_MODULE_SIDE})
    endif()
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" path "${line}")
      set(allowed FALSE)
      if(path IN_LIST DENIED_${layer})
        set(allowed FALSE)
      elseif(path IN_LIST FILES_${layer})
        set(allowed TRUE)
      elseif(path MATCHES "^host/" AND shown IN_LIST HOST_USERS)
        set(allowed TRUE)
      elseif(path MATCHES "^([a-z0-9_]+)/")
        if(CMAKE_MATCH_1 IN_LIST sees)
          set(allowed TRUE)
        endif()
      endif()
      if(NOT allowed)
        string(APPEND violations "  ${shown}: #include \"${path}\"\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(examined EQUAL 0)
  message(FATAL_ERROR "no sources under ${SOURCE_DIR}/{${LAYERS}}")
endif()
if(violations)
  message(FATAL_ERROR "includes against the layer order (module -> probacc2 -> numeric -> platform; "
                      "cli -> answers -> render -> plans -> text, plans also on probacc2 and numeric, "
                      "only answers/module_source on host):\n${violations}")
endif()
message(STATUS "${examined} files, every include follows the layer order")
