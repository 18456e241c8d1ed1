#pragma once
// Test helpers for extended reals: print as hex on a mismatch; bit views of 64-bit reals.
// (The builder from bit fields is in ExtendedBits.h.)

#include <bit>
#include <cstdint>
#include <ostream>

#include "runtime/Extended.h"

namespace curves {

// "sign:exponent:significand" in hex, with the value, so that a failing comparison shows bits.
void PrintTo(const Extended& value, std::ostream* out);

// The value as a `long double`: exact where that has a significand of 64 bits or more (x86's
// extended format, the 128-bit format of ARM64 Linux), rounded elsewhere.
long double ToLongDouble(Extended value);

// Bits of a 64-bit real.
inline uint64_t BitsOf(double value) { return std::bit_cast<uint64_t>(value); }
inline double Real64FromBits(uint64_t bits) { return std::bit_cast<double>(bits); }

}  // namespace curves
