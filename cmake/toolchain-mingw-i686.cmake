# Cross build for the 32-bit Windows console with MinGW-w64 (Debian: g++-mingw-w64-i686-posix);
# its tests run under 32-bit Wine.
#   cmake --preset windows

set(CMAKE_SYSTEM_PROCESSOR x86)
set(CURVES_MINGW_PREFIX i686-w64-mingw32 CACHE STRING "Target triple of the MinGW-w64 tools")
set(CURVES_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
