# Builds the .deb of a build tree into a directory of its own and runs lintian on it: any error
# or warning fails (the overrides that the package ships say why each one they name is wanted).
# Skipped (CTest reads the line) where lintian is not installed.
#   cmake -DBUILD_DIR=... -DOUT_DIR=... -P LintPackage.cmake
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is not installed (Debian's lintian): the package is not checked")
endif()
file(REMOVE_RECURSE "${OUT_DIR}")
execute_process(COMMAND cpack -G DEB -B "${OUT_DIR}" WORKING_DIRECTORY "${BUILD_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB deb "${OUT_DIR}/*.deb")
if(NOT deb)
  message(FATAL_ERROR "cpack made no .deb:\n${output}")
endif()
execute_process(COMMAND "${LINTIAN}" --fail-on error,warning ${deb}
                RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
message("lintian ${deb}:\n${report}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian reports errors or warnings (exit status ${status})")
endif()
