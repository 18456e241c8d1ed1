# The instruction gate: curves runs each of the benchmark's cases under callgrind, and its
# instructions a point (whole process) are held against the baseline table BASELINE. More than
# 1 % above a case's figure fails, naming the case and both figures; more than 3 % below asks
# for the baseline to be lowered. The counts are exact on one build of one compiler, and vary
# by a few hundred instructions a run (0.01 % of a case) with the environment's size.
#
# Variables: CURVES, MAKE_CASES (programs), DATA_DIR, WORK_DIR, BASELINE.

cmake_minimum_required(VERSION 3.25)
foreach(var CURVES MAKE_CASES DATA_DIR WORK_DIR BASELINE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "InstructionGate.cmake needs -D${var}=...")
  endif()
endforeach()
# The program runs in directories of its own: a relative path would be lost.
foreach(var CURVES MAKE_CASES DATA_DIR WORK_DIR BASELINE)
  cmake_path(ABSOLUTE_PATH ${var} NORMALIZE)
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/Cases.cmake)
# Looked for when the gate runs, so that installing valgrind is enough. The test counts this
# message as a skip.
find_program(VALGRIND valgrind)
if(NOT VALGRIND)
  message("valgrind is not installed: the instruction gate is skipped (apt-get install valgrind)")
  return()
endif()

set(allowed_above 10)  # tenths of a percent
set(remind_below 30)

# A figure "1234.5" (one decimal at most) as tenths, for comparisons in integers.
function(tenths figure out)
  if(NOT figure MATCHES "^([0-9]+)(\\.([0-9]))?$")
    message(FATAL_ERROR "${BASELINE}: \"${figure}\" is no figure like 1234.5")
  endif()
  set(digit "${CMAKE_MATCH_3}")
  if(digit STREQUAL "")
    set(digit 0)
  endif()
  math(EXPR value "${CMAKE_MATCH_1} * 10 + ${digit}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# "1234.5" from tenths.
function(from_tenths value out)
  math(EXPR whole "${value} / 10")
  math(EXPR digit "${value} % 10")
  set(${out} "${whole}.${digit}" PARENT_SCOPE)
endfunction()

# The baseline: a case and its instructions a point on each line; # begins a comment.
file(STRINGS "${BASELINE}" lines)
set(baseline_cases "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([a-z0-9-]+)[ \t]+([0-9.]+)$")
    message(FATAL_ERROR "${BASELINE}: \"${line}\" is no line \"case figure\"")
  endif()
  tenths("${CMAKE_MATCH_2}" baseline_${CMAKE_MATCH_1})
  if(baseline_${CMAKE_MATCH_1} EQUAL 0)
    message(FATAL_ERROR "${BASELINE}: the figure of ${CMAKE_MATCH_1} is 0")
  endif()
  list(APPEND baseline_cases ${CMAKE_MATCH_1})
endforeach()
foreach(case IN LISTS baseline_cases)
  if(NOT case IN_LIST bench_cases)
    message(FATAL_ERROR "${BASELINE} names \"${case}\", which is no case of the benchmark")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
write_bench_cases("${MAKE_CASES}" "${DATA_DIR}" "${WORK_DIR}")
set(failures "")
foreach(case IN LISTS bench_cases)
  if(NOT DEFINED baseline_${case})
    list(APPEND failures "${case}: no figure in ${BASELINE}")
    continue()
  endif()
  set(dir "${WORK_DIR}/${case}/run")
  file(COPY "${WORK_DIR}/cases/${case}/" DESTINATION "${dir}")
  bench_case_points("${dir}" points)
  count_instructions("${VALGRIND}" "${CURVES}" "${dir}" ${case})
  # Tenths of an instruction a point, rounded to nearest.
  math(EXPR measured "(${${case}} * 10 + ${points} / 2) / ${points}")
  set(baseline ${baseline_${case}})
  # The change in tenths of a percent, rounded toward zero.
  math(EXPR change "(${measured} - ${baseline}) * 1000 / ${baseline}")
  from_tenths(${measured} measured_text)
  from_tenths(${baseline} baseline_text)
  if(change LESS 0)
    math(EXPR magnitude "-${change}")
    set(sign "-")
  else()
    set(magnitude ${change})
    set(sign "+")
  endif()
  from_tenths(${magnitude} change_text)
  set(line "${case}: ${measured_text} instructions a point against the baseline's "
           "${baseline_text} (${sign}${change_text} %)")
  string(CONCAT line ${line})
  # Above by more than the allowance, compared exactly: measured * 1000 > baseline * 1010.
  math(EXPR over "${measured} * 1000 - ${baseline} * (1000 + ${allowed_above})")
  math(EXPR under "${baseline} * (1000 - ${remind_below}) - ${measured} * 1000")
  if(over GREATER 0)
    message("${line}: more than 1 % above, FAILED")
    list(APPEND failures "${line}")
  elseif(under GREATER 0)
    message("${line}: more than 3 % below; lower the baseline in ${BASELINE}")
  else()
    message("${line}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the instruction gate failed:\n  ${text}\n"
                      "A slowdown that is meant raises the figure in ${BASELINE} in a commit "
                      "of its own that says why.")
endif()
