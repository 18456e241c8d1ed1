# Flags every target of the project shares. The results depend on every rounding, so the
# compiler may neither fuse a multiply with an add nor relax IEEE semantics.
add_library(curves_flags INTERFACE)
target_compile_options(curves_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wold-style-cast
  -ffp-contract=off -fno-fast-math)
if(CURVES_WERROR)
  target_compile_options(curves_flags INTERFACE -Werror)
endif()
if(CURVES_SANITIZE)
  target_compile_options(curves_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(curves_flags INTERFACE -fsanitize=address,undefined)
endif()
