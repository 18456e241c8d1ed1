#pragma once
// What the code asks of the compiler beyond standard C++20, in one place: GCC or Clang, for
// their attributes, builtins and inline assembly. [[likely]], [[unlikely]] and std::bit_cast are
// the standard's own and need nothing here.

#if !defined(__GNUC__)
#error \
    "curves is built with GCC or Clang (MinGW-w64 on Windows): it uses their attributes and builtins"
#endif

// Inlined in every build, optimised or not: the check of a result, and so the failure address
// it records, then lies in the statement that used it.
#define CURVES_ALWAYS_INLINE [[gnu::always_inline]]

// Never inlined: a function whose return address is a failure address, or a rare path that
// would only swell its callers.
#define CURVES_NOINLINE [[gnu::noinline]]

// A path that almost never runs: out of line, and laid out away from the code that calls it.
#define CURVES_COLD [[gnu::noinline, gnu::cold]]

// The address just after the call of the function that uses it.
#define CURVES_CALLER_ADDRESS() __builtin_extract_return_addr(__builtin_return_address(0))
