# Cross build for the 32-bit Windows console with MinGW-w64 (Debian: g++-mingw-w64-i686).
#   cmake --preset windows
# The compilers of the posix thread model are used: GoogleTest needs std::mutex, which this
# compiler version has only there. The threading library is linked in statically like the rest.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(CURVES_MINGW_PREFIX i686-w64-mingw32 CACHE STRING "Target triple of the MinGW-w64 tools")
find_program(CMAKE_CXX_COMPILER NAMES ${CURVES_MINGW_PREFIX}-g++-posix ${CURVES_MINGW_PREFIX}-g++
             REQUIRED)
# GoogleTest's own project enables C as well.
find_program(CMAKE_C_COMPILER NAMES ${CURVES_MINGW_PREFIX}-gcc-posix ${CURVES_MINGW_PREFIX}-gcc
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${CURVES_MINGW_PREFIX}-windres)

# The test programs run under Wine (Debian: wine, wine32:i386) in a prefix of the build tree's
# own, made on its first use (tests/wine/run.sh).
get_filename_component(CURVES_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/run.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CURVES_WINE_RUN} ${CMAKE_BINARY_DIR}/wineprefix)

# Libraries and headers come from the target's sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${CURVES_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
