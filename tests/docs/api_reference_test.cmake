# Runs Doxygen with the API reference's configuration into a folder of its own and fails on any warning.
# Usage: cmake -DDOXYGEN=… -DDOXYFILE=… -DOUT=<folder> -P api_reference_test.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(READ ${DOXYFILE} config)
# Later settings win: the same reference, written elsewhere, with the warnings failing the run.
file(WRITE ${OUT}/Doxyfile "${config}\nOUTPUT_DIRECTORY = ${OUT}\nWARN_AS_ERROR = FAIL_ON_WARNINGS\n")
execute_process(COMMAND ${DOXYGEN} ${OUT}/Doxyfile WORKING_DIRECTORY ${OUT}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "Doxygen warned about the public headers (status ${status}):\n${err}")
endif()
if(NOT EXISTS ${OUT}/html/index.html)
  message(FATAL_ERROR "Doxygen wrote no html/index.html")
endif()
message(STATUS "API reference written without warnings")
