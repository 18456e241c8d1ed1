# Cross build for the Windows console with MinGW-w64, 32-bit or 64-bit: the part the two
# toolchain files share (toolchain-mingw-i686.cmake, toolchain-mingw-x86_64.cmake), which set
# CURVES_MINGW_PREFIX (the tools' prefix), CMAKE_SYSTEM_PROCESSOR and CURVES_WINE_ARCH first.
# The compilers of the posix thread model are used: GoogleTest needs std::mutex, which this
# compiler version has only there. The threading library is linked in statically like the rest.

set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_CXX_COMPILER NAMES ${CURVES_MINGW_PREFIX}-g++-posix ${CURVES_MINGW_PREFIX}-g++
             REQUIRED)
# GoogleTest's own project enables C as well.
find_program(CMAKE_C_COMPILER NAMES ${CURVES_MINGW_PREFIX}-gcc-posix ${CURVES_MINGW_PREFIX}-gcc
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${CURVES_MINGW_PREFIX}-windres)

# The test programs run under Wine in a prefix of the build tree's own, made on its first use
# (tests/wine/run.sh), of the build's own architecture: win32 (Debian: wine, wine32:i386) or
# win64 (wine64).
get_filename_component(CURVES_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/run.sh ABSOLUTE)
if(CURVES_WINE_ARCH STREQUAL "win64")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CURVES_WINE_RUN} --win64 ${CMAKE_BINARY_DIR}/wineprefix)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CURVES_WINE_RUN} ${CMAKE_BINARY_DIR}/wineprefix)
endif()

# Libraries and headers come from the target's sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${CURVES_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
