# Runs tools/record_reference_digests.cmake on one table and checks the rows
# it records for it, counted as verify counts them (plans/verification.cpp):
#
#   cmake -DSOURCE_DIR=<tree> -DTABLE=<file> -DROWS=<n> -DOUTPUT=<file.cpp> -P check_reference_digest_rows.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DOUTPUT=${OUTPUT} -DFILES=${TABLE}
                        -P ${SOURCE_DIR}/tools/record_reference_digests.cmake
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "record_reference_digests.cmake failed: ${status}")
endif()
file(READ "${OUTPUT}" recorded)
get_filename_component(name "${TABLE}" NAME)
if(NOT recorded MATCHES "{\"${name}\", \"[0-9a-f]+\", ([0-9]+)}")
  message(FATAL_ERROR "no entry for ${name} in ${OUTPUT}:\n${recorded}")
endif()
if(NOT CMAKE_MATCH_1 EQUAL ROWS)
  message(FATAL_ERROR "${name}: ${CMAKE_MATCH_1} rows recorded, ${ROWS} in the table")
endif()
message(STATUS "${name}: ${ROWS} rows recorded")
