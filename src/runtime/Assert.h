#pragma once
// CURVES_ASSERT(condition): a precondition that a comment states, checked where the build
// defines CURVES_ASSERTIONS (the Debug and the sanitizer builds). Elsewhere it costs nothing:
// the condition is compiled but never evaluated. A failed check is a fault of the program,
// never of its input: it writes the condition, file and line to standard error and aborts.

#include "runtime/Compiler.h"

namespace curves {

[[noreturn]] CURVES_COLD void AssertionFailed(const char* condition, const char* file,
                                              int line) noexcept;

}  // namespace curves

#ifndef CURVES_ASSERTIONS
#define CURVES_ASSERTIONS 0
#endif

#if CURVES_ASSERTIONS
#define CURVES_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::curves::AssertionFailed(#condition, __FILE__, __LINE__))
#else
#define CURVES_ASSERT(condition) static_cast<void>(sizeof(condition))
#endif
