#pragma once
// The exact text form of reals in the result files.

#include <cstdint>

#include "runtime/Extended.h"

namespace curves {

inline constexpr int RealFormWidth = 23;

// The 23-character scientific form: sign (blank when the sign bit is clear, "-" when it is set,
// so -0 shows "-"), one digit, ".", 14 digits, "E", the exponent's sign and 4 digits; NaN, +Inf
// and -Inf right-aligned ("Nan", "+Inf", "-Inf"). Writes exactly 23 bytes to `out`, no
// terminator. Any value of the extended format is accepted and nothing faults.
//
// The digits are not the correctly rounded 15: the value is scaled into [1, 16) by powers of
// ten, a * 10^17 is rounded to an integer, and that integer is rounded half up at its 16th
// digit only. A scaled value of 10 or more keeps the first 15 of the 16 digits it then has.
// Examples: 12.345678901234567 gives " 1.23456789012345E+0001"; 2^-22 gives
// " 2.38418579101563E-0007"; the largest 64-bit real below 10 gives " 1.00000000000000E+0001".
void FormatReal(Extended value, char* out);

// FormatReal of a 64-bit real widened, the same 23 bytes, read from the 64-bit fields.
void FormatReal64(double value, char* out);

// Binary exponents of nonzero extended values, with room below the smallest subnormal
// (2^-16445): an exponent field of 0 is taken as -16383 by FormatReal, and a subnormal's
// leading bit lies up to 63 places below the integer bit.
inline constexpr int32_t LowestBinaryExponent =
    -ExtendedFormat::ExponentBias - (ExtendedFormat::SignificandBits - 1);
inline constexpr int32_t HighestBinaryExponent = ExtendedFormat::HighestExponent;

// floor(e * 19728 / 65536), exactly: the power of ten by which FormatReal scales a value of
// binary exponent e. 19728 / 65536 lies just below log10 2, so 10^h never exceeds 2^e for
// positive e and the scaled value stays at 1 or above. Requires LowestBinaryExponent <= e <=
// HighestBinaryExponent, where the product stays within 32 bits. It is 0 exactly for e = 0..3.
// Examples: -1 gives -1, -34 gives -11, 16 gives 4, 16383 gives 4931, -16446 gives -4951.
constexpr int32_t DecimalExponentEstimate(int32_t e) {
  // An arithmetic shift is a floor division by 2^16, also for a negative product.
  return (e * 19728) >> 16;
}

static_assert(int64_t{LowestBinaryExponent} * 19728 >= INT32_MIN &&
              int64_t{HighestBinaryExponent} * 19728 <= INT32_MAX);
static_assert(DecimalExponentEstimate(LowestBinaryExponent) == -4951 &&
              DecimalExponentEstimate(HighestBinaryExponent) == 4931);

}  // namespace curves
