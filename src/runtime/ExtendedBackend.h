#pragma once
// The one place that picks how the extended real is computed. Every other file uses
// `Extended` and never looks at the backend.
//   x87       `long double` on the x87 unit, where it is the 80-bit format (GCC or Clang on
//             x86 and x86-64): the default there, and the faster.
//   software  integer arithmetic (ExtendedSoft.h): everywhere else, and on any machine when
//             the build defines CURVES_SOFT_EXTENDED (the CMake option of that name).
// CURVES_EXTENDED_X87 tells which one was picked (1 or 0), for the code and tests that touch
// the x87 unit itself.

#include "runtime/Compiler.h"

// CURVES_X87_UNIT tells whether the compiler gives the unit's 80-bit format at all, whichever
// backend was picked: there the tests hold the software backend against the unit.
#if (defined(__x86_64__) || defined(__i386__)) && __LDBL_MANT_DIG__ == 64
#define CURVES_X87_UNIT 1
#else
#define CURVES_X87_UNIT 0
#endif

#if !defined(CURVES_SOFT_EXTENDED) && CURVES_X87_UNIT
#define CURVES_EXTENDED_X87 1
#include "runtime/ExtendedX87.h"
namespace curves {
using ExtendedBackend = X87Backend;
}
#else
#define CURVES_EXTENDED_X87 0
#include "runtime/ExtendedSoft.h"
namespace curves {
using ExtendedBackend = SoftBackend;
}
#endif
