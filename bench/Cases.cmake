# The benchmark's cases and its instruction count, shared by RunBenchmark.cmake and the
# instruction gate (InstructionGate.cmake): the example data and the cases of MakeCases.cpp,
# 10,000 points each against 1,000 grid points, the largest run there is.

set(bench_cases example long-lines uniform log-spaced clustered wide-through-zero partly-unordered)

# Writes every case into <work_dir>/cases/<case>/NORV/.
function(write_bench_cases make_cases data_dir work_dir)
  file(MAKE_DIRECTORY "${work_dir}/cases")
  file(COPY "${data_dir}/" DESTINATION "${work_dir}/cases/example")
  execute_process(COMMAND "${make_cases}" "${work_dir}/cases" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the benchmark's cases could not be written")
  endif()
endfunction()

# Instructions executed in user space over the whole process, dynamic loader included, as
# callgrind counts them without a cache simulation. Valgrind computes x87 arithmetic at 53-bit
# precision, so a run under it writes other bytes: `dir` is a copy of its own, and the results
# are never used.
function(count_instructions valgrind program dir out)
  execute_process(
    COMMAND "${valgrind}" --tool=callgrind --cache-sim=no
            "--callgrind-out-file=${dir}/../callgrind.${out}" "${program}" ${ARGN}
    WORKING_DIRECTORY "${dir}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE log)
  string(REGEX MATCH "Collected : ([0-9]+)" found "${log}")
  if(NOT status EQUAL 0 OR NOT found)
    message(FATAL_ERROR "valgrind failed for ${program}:\n${log}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# The number of sample points of the case in <dir>/NORV/, its sample file's first line.
function(bench_case_points dir out)
  file(STRINGS "${dir}/NORV/VeltoOutC.txt" count_line LIMIT_COUNT 1)
  string(STRIP "${count_line}" points)
  set(${out} ${points} PARENT_SCOPE)
endfunction()
