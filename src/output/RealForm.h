#pragma once
// The exact text forms of numbers in the result files.

#include "runtime/Extended.h"

namespace curves {

inline constexpr int RealFormWidth = 23;

// The 23-character scientific form: sign (blank or "-"), one digit, ".", 14 digits, "E", the
// exponent's sign and 4 digits; NaN, +Inf and -Inf right-aligned. Writes exactly 23 bytes to
// `out`, no terminator. Example: 12.345678901234567 gives " 1.23456789012345E+0001".
void FormatReal(Extended value, char* out);

}  // namespace curves
