# The whole-program benchmark, run by the `benchmark` target: `curves` on the example data
# against the I/O floor (the same opens, locks, 128-byte reads and writes and closes with the
# result bytes ready-made), each in a copy of the data of its own, alternated PAIRS times; then
# instructions per point under valgrind and the system calls of both under strace, where those
# tools are installed; then the per-stage timings.
#
# Valgrind computes x87 arithmetic at 53-bit precision, so a run under it writes other bytes:
# it runs in a directory of its own and counts instructions only, never results.
#
# Variables: CURVES, FLOOR, PAIRED, STAGES (programs), DATA_DIR, WORK_DIR, PAIRS.

foreach(var CURVES FLOOR PAIRED STAGES DATA_DIR WORK_DIR PAIRS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunBenchmark.cmake needs -D${var}=...")
  endif()
endforeach()
# The programs run in directories of their own: a relative path would be lost.
foreach(var CURVES FLOOR PAIRED STAGES DATA_DIR WORK_DIR)
  cmake_path(ABSOLUTE_PATH ${var} NORMALIZE)
endforeach()
set(results CSTAT.txt FD1.txt FD2.txt FD3.txt)

file(REMOVE_RECURSE "${WORK_DIR}")
foreach(dir program floor valgrind stages)
  file(COPY "${DATA_DIR}/" DESTINATION "${WORK_DIR}/${dir}")
endforeach()
file(STRINGS "${DATA_DIR}/NORV/VeltoOutC.txt" count_line LIMIT_COUNT 1)
string(STRIP "${count_line}" points)

# The program's own results feed the floor.
execute_process(COMMAND "${CURVES}" WORKING_DIRECTORY "${WORK_DIR}/program" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "curves ended with exit status ${status}")
endif()
file(MAKE_DIRECTORY "${WORK_DIR}/results")
foreach(name ${results})
  file(COPY "${WORK_DIR}/program/NORV/${name}" DESTINATION "${WORK_DIR}/results")
endforeach()

message("== Whole run (${points} points) against its I/O floor: A = curves, B = floor")
execute_process(
  COMMAND "${PAIRED}" ${PAIRS} "${WORK_DIR}/program" "${WORK_DIR}/floor"
          -- "${CURVES}" -- "${FLOOR}" "${WORK_DIR}/results"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the paired runs failed")
endif()
# Every timed run must have written the same bytes.
foreach(dir program floor)
  foreach(name ${results})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                            "${WORK_DIR}/${dir}/NORV/${name}" "${WORK_DIR}/results/${name}"
                    RESULT_VARIABLE differs)
    if(differs)
      message(FATAL_ERROR "${dir}/NORV/${name} differs from the first run's result")
    endif()
  endforeach()
endforeach()

# Instructions executed in user space, dynamic loader included, over the whole process.
find_program(VALGRIND valgrind)
function(count_instructions program dir out)
  execute_process(
    COMMAND "${VALGRIND}" --tool=callgrind "--callgrind-out-file=${WORK_DIR}/callgrind.${out}"
            "${program}" ${ARGN}
    WORKING_DIRECTORY "${WORK_DIR}/${dir}" RESULT_VARIABLE status
    OUTPUT_QUIET ERROR_VARIABLE log)
  string(REGEX MATCH "Collected : ([0-9]+)" found "${log}")
  if(NOT status EQUAL 0 OR NOT found)
    message(FATAL_ERROR "valgrind failed for ${program}:\n${log}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
if(VALGRIND)
  count_instructions("${CURVES}" valgrind program)
  count_instructions("${FLOOR}" valgrind floor "${WORK_DIR}/results")
  math(EXPR per_point "${program} / ${points}")
  message("== User-space instructions (callgrind; its 53-bit x87 changes the results, which are not used)")
  message("curves   ${program} instructions, ${per_point} per point")
  message("floor    ${floor} instructions")
else()
  message("== Instructions: valgrind not found, not counted")
endif()

find_program(STRACE strace)
function(count_system_calls program dir out)
  execute_process(
    COMMAND "${STRACE}" -f -c -U calls,name -o "${WORK_DIR}/strace.${out}" "${program}" ${ARGN}
    WORKING_DIRECTORY "${WORK_DIR}/${dir}" RESULT_VARIABLE status OUTPUT_QUIET)
  file(READ "${WORK_DIR}/strace.${out}" summary)
  string(REGEX MATCH "\n *([0-9]+) +total" found "${summary}")
  if(NOT status EQUAL 0 OR NOT found)
    message(FATAL_ERROR "strace failed for ${program}:\n${summary}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
if(STRACE)
  count_system_calls("${CURVES}" program program)
  count_system_calls("${FLOOR}" floor floor "${WORK_DIR}/results")
  message("== System calls (strace)")
  message("curves   ${program}")
  message("floor    ${floor}")
else()
  message("== System calls: strace not found, not counted")
endif()

message("== Stages inside one process")
execute_process(COMMAND "${STAGES}" 20 WORKING_DIRECTORY "${WORK_DIR}/stages" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the stage timings failed")
endif()
