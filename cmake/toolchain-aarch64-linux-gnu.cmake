# Cross build for 64-bit ARM Linux (Debian: g++-aarch64-linux-gnu); the test programs run
# under qemu-user (Debian: qemu-user) with the target's libraries from its sysroot.
#   cmake --preset arm64
# `long double` is not the x87 format there, so the extended real is computed in software.

set(CURVES_CROSS_TRIPLE aarch64-linux-gnu)
set(CURVES_CROSS_PROCESSOR aarch64)
set(CURVES_CROSS_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)
