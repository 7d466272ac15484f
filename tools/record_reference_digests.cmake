# Writes the C++ source that gives the tool the SHA-256 and the row count of
# each reference table the build installs, so that verify refuses a table
# that was changed or cut short since:
#
#   cmake -DOUTPUT=<file.cpp> "-DFILES=<table>;<table>;..." -P tools/record_reference_digests.cmake
#
# A row is a line that is neither blank nor a comment (its first character
# '#'), as verify reads the tables (plans/verification.cpp); counted here on
# its own, from the bytes.
cmake_minimum_required(VERSION 3.25)
foreach(var OUTPUT FILES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "give -D${var}=...")
  endif()
endforeach()

set(entries "")
foreach(file IN LISTS FILES)
  get_filename_component(name "${file}" NAME)
  file(SHA256 "${file}" sha256)
  file(READ "${file}" content)
  # The lines below are a CMake list: a ';' would split a line, and a '['
  # would join it to the lines up to a ']'. Neither is a line's first
  # character that decides whether it is a row.
  string(REGEX REPLACE "[][;]" "," content "${content}")
  string(REGEX MATCHALL "(^|\n)[^#\n][^\n]*" candidates "${content}")
  set(rows 0)
  foreach(line IN LISTS candidates)
    if(line MATCHES "[^ \t\r\n]")
      math(EXPR rows "${rows} + 1")
    endif()
  endforeach()
  string(APPEND entries "    {\"${name}\", \"${sha256}\", ${rows}},\n")
endforeach()

set(text "// Made by tools/record_reference_digests.cmake from the tables this build installs.
#include \"cli/commands/reference_digests.h\"

namespace cli {

namespace {

constexpr plans::ReferenceDigest DIGESTS[] = {
${entries}};

}  // namespace

std::span<plans::ReferenceDigest const> reference_digests() { return DIGESTS; }

}  // namespace cli
")
# Written only when it changes, so that an unchanged table rebuilds nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
