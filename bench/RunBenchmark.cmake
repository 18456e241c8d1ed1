# The whole-program benchmark, run by the `benchmark` target, on every case: the example data
# and the cases of MakeCases.cpp (grid shapes, longer lines), 10,000 points each. For each case
# `curves` runs against the I/O floor (the same opens, locks, 128-byte reads and writes and
# closes with the result bytes ready-made), each in a copy of the data of its own, alternated
# PAIRS times, and every timed run must leave the same bytes; then instructions per point under
# valgrind and the system calls of both under strace, where those tools are installed. Then a
# run that fails at once (no NORV/) against the floor's start-up, the per-stage timings, and a
# line per case with its figures against the targets; the worst case is the one that counts.
#
# Valgrind computes x87 arithmetic at 53-bit precision, so a run under it writes other bytes:
# it runs in a directory of its own and counts instructions only, never results.
#
# Variables: CURVES, FLOOR, PAIRED, STAGES, MAKE_CASES (programs), DATA_DIR, WORK_DIR, PAIRS.

foreach(var CURVES FLOOR PAIRED STAGES MAKE_CASES DATA_DIR WORK_DIR PAIRS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunBenchmark.cmake needs -D${var}=...")
  endif()
endforeach()
# The programs run in directories of their own: a relative path would be lost.
foreach(var CURVES FLOOR PAIRED STAGES MAKE_CASES DATA_DIR WORK_DIR)
  cmake_path(ABSOLUTE_PATH ${var} NORMALIZE)
endforeach()
set(results CSTAT.txt FD1.txt FD2.txt FD3.txt)
include(${CMAKE_CURRENT_LIST_DIR}/Cases.cmake)

# The targets, per case.
set(target_instructions 1200)  # per point, whole process
set(target_cpu 1.20)           # curves / floor, paired medians
set(target_wall 1.15)
set(target_start 1.10)         # a run that fails at once / the floor's start-up (wall)

file(REMOVE_RECURSE "${WORK_DIR}")
write_bench_cases("${MAKE_CASES}" "${DATA_DIR}" "${WORK_DIR}")

find_program(VALGRIND valgrind)
find_program(STRACE strace)

# A ratio "1.23" as hundredths (123), for comparisons in integers.
function(hundredths ratio out)
  string(REGEX REPLACE "^([0-9]+)\\.([0-9][0-9]).*" "\\1\\2" digits "${ratio}")
  math(EXPR value "${digits}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# The ratio targets as hundredths, for the verdicts below.
foreach(bound cpu wall start)
  hundredths("${target_${bound}}" ${bound}_bound)
endforeach()

# "met" or "NOT MET" for a figure against its bound (both as hundredths or both whole).
function(verdict figure bound out)
  if(figure GREATER bound)
    set(${out} "NOT MET" PARENT_SCOPE)
  else()
    set(${out} "met" PARENT_SCOPE)
  endif()
endfunction()

# The paired runs of A (curves) and B (floor); sets <out>_wall and <out>_cpu to the medians of
# the ratios A/B and prints the table.
function(paired_runs out)
  execute_process(COMMAND "${PAIRED}" ${ARGN} OUTPUT_VARIABLE table RESULT_VARIABLE status)
  message("${table}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the paired runs failed")
  endif()
  string(REGEX MATCH "\nwall +[0-9.]+ +[0-9.]+ +([0-9.]+)" found "${table}")
  set(${out}_wall ${CMAKE_MATCH_1} PARENT_SCOPE)
  string(REGEX MATCH "\ncpu +[0-9.]+ +[0-9.]+ +([0-9.]+)" found "${table}")
  if(found)
    set(${out}_cpu ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out}_cpu "" PARENT_SCOPE)
  endif()
endfunction()

# System calls of the whole process (children included), any exit status accepted.
function(count_system_calls program dir out)
  execute_process(
    COMMAND "${STRACE}" -f -c -U calls,name -o "${dir}/../strace.${out}" "${program}" ${ARGN}
    WORKING_DIRECTORY "${dir}" OUTPUT_QUIET ERROR_QUIET)
  file(READ "${dir}/../strace.${out}" summary)
  string(REGEX MATCH "\n *([0-9]+) +total" found "${summary}")
  if(NOT found)
    message(FATAL_ERROR "strace failed for ${program}:\n${summary}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

set(summary_lines "")
set(worst_instructions 0)
set(worst_cpu 0)
set(worst_wall 0)
foreach(case ${bench_cases})
  set(base "${WORK_DIR}/${case}")
  foreach(dir program floor valgrind)
    file(COPY "${WORK_DIR}/cases/${case}/" DESTINATION "${base}/${dir}")
  endforeach()
  bench_case_points("${base}/program" points)

  # The program's own results feed the floor.
  execute_process(COMMAND "${CURVES}" WORKING_DIRECTORY "${base}/program" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "curves ended with exit status ${status} on ${case}")
  endif()
  file(MAKE_DIRECTORY "${base}/results")
  foreach(name ${results})
    file(COPY "${base}/program/NORV/${name}" DESTINATION "${base}/results")
  endforeach()

  message("== ${case}: whole run (${points} points) against its I/O floor: A = curves, B = floor")
  paired_runs(run ${PAIRS} "${base}/program" "${base}/floor"
              -- "${CURVES}" -- "${FLOOR}" "${base}/results")
  # Every timed run must have written the same bytes.
  foreach(dir program floor)
    foreach(name ${results})
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                              "${base}/${dir}/NORV/${name}" "${base}/results/${name}"
                      RESULT_VARIABLE differs)
      if(differs)
        message(FATAL_ERROR "${case}: ${dir}/NORV/${name} differs from the first run's result")
      endif()
    endforeach()
  endforeach()

  set(line "${case}:")
  hundredths("${run_wall}" wall)
  verdict(${wall} ${wall_bound} wall_verdict)
  string(APPEND line " wall ${run_wall}x (${wall_verdict})")
  if(wall GREATER worst_wall)
    set(worst_wall ${wall})
  endif()
  if(run_cpu)
    hundredths("${run_cpu}" cpu)
    verdict(${cpu} ${cpu_bound} cpu_verdict)
    string(APPEND line ", cpu ${run_cpu}x (${cpu_verdict})")
    if(cpu GREATER worst_cpu)
      set(worst_cpu ${cpu})
    endif()
  else()
    string(APPEND line ", cpu too short to measure")
  endif()

  if(VALGRIND)
    count_instructions("${VALGRIND}" "${CURVES}" "${base}/valgrind" program)
    count_instructions("${VALGRIND}" "${FLOOR}" "${base}/valgrind" floor "${base}/results")
    math(EXPR per_point "${program} / ${points}")
    message("-- instructions (callgrind; its 53-bit x87 changes the results, which are not used):"
            " curves ${program} (${per_point} per point), floor ${floor}")
    verdict(${per_point} ${target_instructions} instructions_verdict)
    string(APPEND line ", ${per_point} instructions a point (${instructions_verdict})")
    if(per_point GREATER worst_instructions)
      set(worst_instructions ${per_point})
    endif()
  endif()
  if(STRACE)
    count_system_calls("${CURVES}" "${base}/program" program)
    count_system_calls("${FLOOR}" "${base}/floor" floor "${base}/results")
    message("-- system calls (strace): curves ${program}, floor ${floor}")
    verdict(${program} ${floor} calls_verdict)
    string(APPEND line ", ${program} system calls against ${floor} (${calls_verdict})")
  endif()
  list(APPEND summary_lines "${line}")
endforeach()

# A run that fails at once: curves where no NORV/ is, against the floor's start-up (the floor
# without its argument, which prints its usage and ends).
file(MAKE_DIRECTORY "${WORK_DIR}/empty")
message("== A run that fails at once (no NORV/): A = curves, B = the floor's start-up")
paired_runs(start --failing ${PAIRS}
            "${WORK_DIR}/empty" "${WORK_DIR}/empty" -- "${CURVES}" -- "${FLOOR}")
hundredths("${start_wall}" start)
verdict(${start} ${start_bound} start_verdict)
set(start_line "fail at once: wall ${start_wall}x the floor's start-up (${start_verdict})")
if(STRACE)
  count_system_calls("${CURVES}" "${WORK_DIR}/empty" start_program)
  count_system_calls("${FLOOR}" "${WORK_DIR}/empty" start_floor)
  verdict(${start_program} ${start_floor} start_calls_verdict)
  string(APPEND start_line
         ", ${start_program} system calls against ${start_floor} (${start_calls_verdict})")
endif()

message("== Stages inside one process (example data)")
file(COPY "${DATA_DIR}/" DESTINATION "${WORK_DIR}/stages")
execute_process(COMMAND "${STAGES}" 20 WORKING_DIRECTORY "${WORK_DIR}/stages" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the stage timings failed")
endif()

message("== Against the targets (instructions <= ${target_instructions} a point, cpu <= "
        "${target_cpu}x, wall <= ${target_wall}x the floor, fail at once <= ${target_start}x)")
foreach(line ${summary_lines})
  message("${line}")
endforeach()
message("${start_line}")
set(worst "worst case: wall ${worst_wall}, cpu ${worst_cpu} (hundredths of the floor)")
if(VALGRIND)
  string(APPEND worst ", ${worst_instructions} instructions a point")
endif()
message("${worst}")
