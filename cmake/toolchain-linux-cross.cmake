# Cross build for another Linux processor with Debian's cross compilers; the test programs run
# under qemu-user (Debian: qemu-user) with the target's libraries from its sysroot, or directly
# where the host's kernel runs them (i686 on x86-64: CURVES_CROSS_EMULATOR empty).
#   cmake --preset s390x      (and ppc64el, riscv64, armhf, i686-linux)
# The preset names the target: CURVES_CROSS_TRIPLE (the tools' prefix, also the sysroot under
# /usr), CURVES_CROSS_PROCESSOR and CURVES_CROSS_EMULATOR (the qemu program, or empty). Where
# `long double` is not the x87 format, the extended real is computed in software.

set(CMAKE_SYSTEM_NAME Linux)
# The compiler checks' own projects read this file again and need the target too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
     CURVES_CROSS_TRIPLE CURVES_CROSS_PROCESSOR CURVES_CROSS_EMULATOR)
if(NOT CURVES_CROSS_TRIPLE OR NOT CURVES_CROSS_PROCESSOR)
  message(FATAL_ERROR "CURVES_CROSS_TRIPLE and CURVES_CROSS_PROCESSOR name the target")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${CURVES_CROSS_PROCESSOR})

find_program(CMAKE_CXX_COMPILER NAMES ${CURVES_CROSS_TRIPLE}-g++ REQUIRED)
# GoogleTest's own project enables C as well.
find_program(CMAKE_C_COMPILER NAMES ${CURVES_CROSS_TRIPLE}-gcc REQUIRED)

set(CURVES_CROSS_SYSROOT /usr/${CURVES_CROSS_TRIPLE} CACHE PATH
    "Libraries and headers of the target")
if(CURVES_CROSS_EMULATOR)
  find_program(CURVES_CROSS_EMULATOR_PROGRAM ${CURVES_CROSS_EMULATOR} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CURVES_CROSS_EMULATOR_PROGRAM} -L ${CURVES_CROSS_SYSROOT})
endif()

# Libraries and headers come from the target's sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH ${CURVES_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
