# Flags every target of the project shares. The results depend on every rounding, so the
# compiler may neither fuse a multiply with an add nor relax IEEE semantics.
add_library(curves_flags INTERFACE)
target_compile_options(curves_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wold-style-cast
  -ffp-contract=off -fno-fast-math
  # No path of the building machine in a binary: sources are named from the project's top
  # (the build tree's own map comes last, so that it wins for the compile directory).
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
if(CURVES_WERROR)
  target_compile_options(curves_flags INTERFACE -Werror)
endif()
if(CURVES_SANITIZE)
  # The instrumentation makes GCC warn of uninitialised members inside the standard library's
  # own headers (std::function in std::regex), which plain builds do not.
  # The first report ends the process with a failure: a report that only prints would let any
  # undefined behaviour the tests or a fuzzer meet pass the gate.
  set(CURVES_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all)
  target_compile_options(curves_flags INTERFACE ${CURVES_SANITIZER_FLAGS} -fno-omit-frame-pointer
                         $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  target_link_options(curves_flags INTERFACE ${CURVES_SANITIZER_FLAGS})
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|i[3-6]86)$" AND NOT EMSCRIPTEN)
  # 32-bit x86 (Windows and Linux): 64-bit reals live in SSE registers, so each operation on
  # them and each store of one rounds to 53 bits, as on x86-64; an x87 register would keep the
  # 64-bit significand the unit is set to. The extended real stays on the x87 unit. (The
  # WebAssembly toolchain names its processor x86 too, and has no such unit.)
  target_compile_options(curves_flags INTERFACE -msse2 -mfpmath=sse)
endif()
if(WIN32)
  # Linked whole, so that the program runs on a plain system with no compiler libraries.
  target_link_options(curves_flags INTERFACE -static -static-libgcc -static-libstdc++)
endif()
if(CURVES_FUZZ)
  # Coverage for the fuzzer in the library as well as in the targets.
  target_compile_options(curves_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()
