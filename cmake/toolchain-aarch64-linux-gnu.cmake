# Cross build for 64-bit ARM Linux (Debian: g++-aarch64-linux-gnu); the test programs run under
# qemu-user (Debian: qemu-user) with the target's libraries from its sysroot.
#   cmake --preset arm64
# `long double` is not the x87 format there, so the extended real is computed in software.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CURVES_AARCH64_PREFIX aarch64-linux-gnu CACHE STRING "Target triple of the ARM64 tools")
find_program(CMAKE_CXX_COMPILER NAMES ${CURVES_AARCH64_PREFIX}-g++ REQUIRED)
# GoogleTest's own project enables C as well.
find_program(CMAKE_C_COMPILER NAMES ${CURVES_AARCH64_PREFIX}-gcc REQUIRED)

set(CURVES_AARCH64_SYSROOT /usr/${CURVES_AARCH64_PREFIX} CACHE PATH
    "Libraries and headers of the ARM64 target")
find_program(CURVES_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CURVES_QEMU_AARCH64} -L ${CURVES_AARCH64_SYSROOT})

# Libraries and headers come from the target's sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH ${CURVES_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
