# Runs PROGRAM and passes only when it ends with a failure status after a sanitizer report of
# REPORT, without printing what it would print had it gone on.
#   cmake -DPROGRAM=... -DREPORT=... -P ExpectReport.cmake
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the program ended with status 0:\n${all}")
endif()
if(NOT all MATCHES "runtime error: ${REPORT}")
  message(FATAL_ERROR "no report of '${REPORT}' (status ${status}):\n${all}")
endif()
if(all MATCHES "went on after")
  message(FATAL_ERROR "the program went on after the report:\n${all}")
endif()
message(STATUS "stopped at the report, status ${status}")
