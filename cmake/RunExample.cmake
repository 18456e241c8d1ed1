# Runs `curves` on the example data: copies data/ to <build>/example and runs the program there,
# so that its fixed directory NORV/ is the copy's. Invoked by the run-example target.
file(REMOVE_RECURSE "${EXAMPLE_DIR}")
file(COPY "${DATA_DIR}/" DESTINATION "${EXAMPLE_DIR}")
execute_process(COMMAND "${CURVES}" WORKING_DIRECTORY "${EXAMPLE_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "curves ended with exit status ${status}")
endif()
message(STATUS "curves completed; result files in ${EXAMPLE_DIR}/NORV:")
foreach(name CSTAT.txt FD1.txt FD2.txt FD3.txt)
  file(SIZE "${EXAMPLE_DIR}/NORV/${name}" size)
  message(STATUS "  ${EXAMPLE_DIR}/NORV/${name} (${size} bytes)")
endforeach()
