/*
 * Renders an extended real for test failures as its raw bit fields, followed by its value as a
 * long double.
 */
#include "support/ExtendedPrint.h"

#include <cmath>
#include <cstdio>

namespace curves {

void PrintTo(const Extended& value, std::ostream* out) {
  char text[96];
  std::snprintf(text, sizeof text, "%c:%04X:%016llX (%.21Lg)", value.SignBit() ? '-' : '+',
                value.BiasedExponent(), static_cast<unsigned long long>(value.Significand()),
                ToLongDouble(value));
  *out << text;
}

long double ToLongDouble(Extended value) {
  const bool negative = value.SignBit();
  long double magnitude;
  if (value.IsNaN()) {
    magnitude = __builtin_nanl("");
  } else if (value.IsInf()) {
    magnitude = __builtin_infl();
  } else {
    // Exponent field 0 has the same scale as field 1. The 63 taken off below is the integer bit's
    // position: 1.0 is 2^63 * 2^-63.
    const int e = value.BiasedExponent() == 0 ? 1 : value.BiasedExponent();
    magnitude =
        std::ldexp(static_cast<long double>(value.Significand()), e - Extended::ExponentBias - 63);
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace curves
