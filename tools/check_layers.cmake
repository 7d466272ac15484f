# Fails when a source of the module includes a layer above its own.
#
#   cmake -DSOURCE_DIR=<tree> -P tools/check_layers.cmake
#
# The layers, lowest first: platform/, numeric/, probacc2/, module/. A file
# in a layer may include files of its own layer and of the layers below it,
# by their path from the top of the tree ("numeric/kernels.h"); module/ may
# also include the generated "build_stamp.h". System headers (<...>) are not
# examined.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -P check_layers.cmake")
endif()

set(LAYERS platform numeric probacc2 module)
set(violations "")
set(examined 0)
foreach(layer IN LISTS LAYERS)
  list(FIND LAYERS ${layer} own_rank)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    math(EXPR examined "${examined} + 1")
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" path "${line}")
      if(layer STREQUAL "module" AND path STREQUAL "build_stamp.h")
        continue()
      endif()
      set(allowed FALSE)
      if(path MATCHES "^([a-z0-9_]+)/")
        list(FIND LAYERS ${CMAKE_MATCH_1} rank)
        if(rank GREATER_EQUAL 0 AND rank LESS_EQUAL own_rank)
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
  message(FATAL_ERROR "no sources under ${SOURCE_DIR}/{platform,numeric,probacc2,module}")
endif()
if(violations)
  message(FATAL_ERROR "includes against the layer order module -> probacc2 -> numeric -> platform:\n${violations}")
endif()
message(STATUS "${examined} files, every include follows the layer order")
