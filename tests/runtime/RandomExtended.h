#pragma once
// Seeded random extended reals built from bit fields, and the sweep sizes. A normal value has
// its integer bit set; exponent field 0 gives a subnormal (integer bit clear), so every value
// made here is a canonical encoding.

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "runtime/Extended.h"
#include "support/ExtendedBits.h"
#include "support/ExtendedPrint.h"
#include "support/MismatchLog.h"

namespace curves::testing {

// Random operands per operation: a few seconds for the whole program by default, millions in
// the long sweeps.
#ifdef CURVES_LONG_TESTS
inline constexpr int RandomCases = 20'000'000;
#else
inline constexpr int RandomCases = 300'000;
#endif

class RandomExtended {
 public:
  explicit RandomExtended(uint64_t seed) : bits_(seed) {}

  uint64_t Bits() { return bits_(); }
  // Uniform in lo..hi, both included.
  int64_t Between(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(bits_() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool Coin() { return (bits_() & 1) != 0; }

  // Random sign and significand with the biased exponent given (clamped to the finite range).
  Extended WithExponent(int64_t exponent) {
    if (exponent < 0) exponent = 0;
    if (exponent > MaxFiniteExponent) exponent = MaxFiniteExponent;
    return Make(Coin(), static_cast<uint16_t>(exponent), Significand());
  }
  // Any finite value: exponent uniform over the whole range.
  Extended Any() { return WithExponent(Between(0, MaxFiniteExponent)); }
  // A finite 64-bit real from random bits, widened.
  Extended FromReal64() {
    for (;;) {
      double d = Real64FromBits(bits_());
      if (std::isfinite(d)) return Extended(d);
    }
  }

  // A random significand; one time in four its low bits are cleared, so that sums, products and
  // quotients are often exact or exactly halfway.
  uint64_t Significand() {
    uint64_t s = bits_();
    if (bits_() % 4 == 0) {
      int zeros = static_cast<int>(Between(1, 63));
      s &= ~uint64_t{0} << zeros;
    }
    return s;
  }

  // Canonical encoding: the integer bit follows the exponent field.
  static Extended Make(bool sign, uint16_t exponent, uint64_t significand) {
    significand = exponent == 0 ? significand & ~IntegerBit : significand | IntegerBit;
    return testing::Bits(sign, exponent, significand);
  }

 private:
  std::mt19937_64 bits_;
};

}  // namespace curves::testing
