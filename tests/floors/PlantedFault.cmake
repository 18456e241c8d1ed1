# Runs tools/check-floors.cmake on a copy of src/ with lines planted in it, and passes only when
# the check fails and says FAULT:
#   cmake -DSOURCE_DIR=src -DCOPY_DIR=dir -DPLANT="file|line;..." -DFAULT=text -P PlantedFault.cmake
# A planted line is appended to its file (which is created when the copy has none).
file(REMOVE_RECURSE "${COPY_DIR}")
file(COPY "${SOURCE_DIR}/" DESTINATION "${COPY_DIR}")
foreach(plant IN LISTS PLANT)
  string(FIND "${plant}" "|" bar)
  string(SUBSTRING "${plant}" 0 ${bar} file)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${plant}" ${start} -1 line)
  file(APPEND "${COPY_DIR}/${file}" "${line}\n")
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${COPY_DIR}
                        -P "${CMAKE_CURRENT_LIST_DIR}/../../tools/check-floors.cmake"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with ${PLANT}:\n${out}")
endif()
string(FIND "${out}" "${FAULT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the check failed, but without \"${FAULT}\":\n${out}")
endif()
message(STATUS "refused as expected: ${FAULT}")
