# Cross build for the 64-bit Windows console with MinGW-w64 (Debian:
# g++-mingw-w64-x86-64-posix); its tests run under 64-bit Wine (wine64) in a prefix of their
# own (WINEARCH=win64), apart from the 32-bit build's.
#   cmake --preset windows64

set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CURVES_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Target triple of the MinGW-w64 tools")
set(CURVES_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
