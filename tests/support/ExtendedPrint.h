#pragma once
// Test helpers for extended reals: build from bit fields, print as hex on a mismatch.

#include <cstdint>
#include <cstring>
#include <ostream>

#include "runtime/Extended.h"

namespace curves {

// "sign:exponent:significand" in hex, with the value, so that a failing comparison shows bits.
void PrintTo(const Extended& value, std::ostream* out);

// The value as a `long double`: exact where that has a significand of 64 bits or more (x86's
// extended format, the 128-bit format of ARM64 Linux), rounded elsewhere.
long double ToLongDouble(Extended value);

// Bits of a 64-bit real.
inline uint64_t BitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
inline double Real64FromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace curves
