# The contributors' loop on a fresh clone: the source's HEAD cloned into CLONE_DIR, where no
# Windows or ARM64 build exists, then the ci workflow's steps (configure, build, and its test
# step, ctest --preset ci) as a contributor runs them. Every test must pass or be skipped, and a
# skipped one must say why; anything else fails, naming the test. The clone is removed when
# everything passed and kept otherwise, for a look.
#
# Variables: SOURCE_DIR, CLONE_DIR.

cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE_DIR CLONE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "FreshClone.cmake needs -D${var}=...")
  endif()
endforeach()

# The test counts this marker as a skip.
set(skip "[fresh clone not possible]")
# A test selection by label on the command line replaces the ci preset's, which leaves this
# test out: without the fresh-clone preset's setting it is skipped at once.
if(NOT "$ENV{CURVES_FRESH_CLONE}" STREQUAL "1")
  message("${skip} it runs in its own workflow, cmake --workflow --preset fresh-clone "
          "(which sets CURVES_FRESH_CLONE=1)")
  return()
endif()
find_program(GIT git)
if(NOT GIT)
  message("${skip} git is not installed")
  return()
endif()
execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --short HEAD
                OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status
                ERROR_VARIABLE why ERROR_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  # Not a git work tree, or one git refuses to read (another user's: safe.directory).
  message("${skip} git cannot read ${SOURCE_DIR} as a work tree: ${why}")
  return()
endif()
execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                OUTPUT_VARIABLE changed)
if(changed)
  message("note: the clone is of HEAD (${head}); the changes not committed are not in it")
endif()

# The loop as a contributor's shell has it: here every build present is not required.
unset(ENV{CURVES_REQUIRE_ALL_BUILDS})
unset(ENV{CURVES_FRESH_CLONE})

file(REMOVE_RECURSE "${CLONE_DIR}")
function(step what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${CLONE_DIR}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed on the fresh clone (kept in ${CLONE_DIR}):\n${out}")
  endif()
endfunction()
execute_process(COMMAND "${GIT}" clone --quiet "${SOURCE_DIR}" "${CLONE_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git clone of ${SOURCE_DIR} failed")
endif()
message("fresh clone of ${head} in ${CLONE_DIR}")
step("cmake --preset ci" "${CMAKE_COMMAND}" --preset ci)
step("cmake --build --preset ci" "${CMAKE_COMMAND}" --build --preset ci)
set(junit "${CLONE_DIR}/build/ci/fresh-clone.xml")
execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --preset ci --output-junit "${junit}"
                WORKING_DIRECTORY "${CLONE_DIR}" RESULT_VARIABLE ctest_status
                OUTPUT_VARIABLE ctest_out ERROR_VARIABLE ctest_out)
if(NOT EXISTS "${junit}")
  message(FATAL_ERROR "ctest --preset ci wrote no results (kept in ${CLONE_DIR}):\n${ctest_out}")
endif()

# Each <testcase ...> with its body up to the next one: status "run" is a pass, "notrun" with
# a <skipped> element a skip; the reason of a skip is the line after GoogleTest's "Skipped",
# the build-missing marker's line, or the output of a test of another kind.
file(READ "${junit}" xml)
string(REPLACE ";" "," xml "${xml}")  # no list splits below
set(passed 0)
set(skipped 0)
set(bad "")
set(reasons "")
string(FIND "${xml}" "<testcase " at)
while(at GREATER_EQUAL 0)
  string(SUBSTRING "${xml}" ${at} -1 rest)
  string(SUBSTRING "${rest}" 10 -1 after)
  string(FIND "${after}" "<testcase " next)
  if(next GREATER_EQUAL 0)
    math(EXPR length "${next} + 10")
    string(SUBSTRING "${rest}" 0 ${length} case)
    math(EXPR at "${at} + ${length}")
  else()
    set(case "${rest}")
    set(at -1)
  endif()
  string(REGEX MATCH "^<testcase name=\"([^\"]*)\"" found "${case}")
  set(name "${CMAKE_MATCH_1}")
  string(REGEX MATCH " status=\"([a-z]*)\"" found "${case}")
  set(status "${CMAKE_MATCH_1}")
  if(status STREQUAL "run")
    math(EXPR passed "${passed} + 1")
  elseif(status STREQUAL "notrun" AND case MATCHES "<skipped")
    set(reason "")
    if(case MATCHES "(\\[build missing, case skipped\\] [^\n\"]+)")
      set(reason "${CMAKE_MATCH_1}")
    elseif(case MATCHES "Skipped\n([^\n]*[^ \n][^\n]*)")
      set(reason "${CMAKE_MATCH_1}")
    elseif(NOT case MATCHES "\\[==========\\]" AND case MATCHES "<system-out>[ \n]*([^ \n<][^\n<]*)")
      set(reason "${CMAKE_MATCH_1}")
    endif()
    if(reason STREQUAL "")
      list(APPEND bad "${name}: skipped without a reason")
    else()
      math(EXPR skipped "${skipped} + 1")
      # One line per distinct reason (the program's path aside).
      string(REPLACE "${CLONE_DIR}/" "" reason "${reason}")
      list(APPEND reasons "${reason}")
    endif()
  else()
    list(APPEND bad "${name}: ${status}")
  endif()
endwhile()

math(EXPR total "${passed} + ${skipped}")
message("${passed} passed, ${skipped} skipped, each with its reason:")
list(REMOVE_DUPLICATES reasons)
foreach(reason IN LISTS reasons)
  message("  ${reason}")
endforeach()
if(total EQUAL 0)
  list(APPEND bad "no test ran")
endif()
if(bad OR NOT ctest_status EQUAL 0)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "ctest --preset ci on the fresh clone (kept in ${CLONE_DIR}) ended with "
                      "status ${ctest_status}; neither passed nor skipped with a reason:\n  ${text}")
endif()
file(REMOVE_RECURSE "${CLONE_DIR}")
