#pragma once
// The tests' one builder of an extended real from its bit fields, and the field values they
// name. The builder takes the fields as given: a non-canonical encoding is built as it is.

#include <cstdint>

#include "runtime/Extended.h"

namespace curves::testing {

inline constexpr uint16_t SpecialExponent = Extended::SpecialExponent;  // infinities, NaNs
inline constexpr uint16_t MaxFiniteExponent = SpecialExponent - 1;
inline constexpr uint16_t ExponentOfOne = Extended::ExponentBias;
inline constexpr uint64_t IntegerBit = Extended::IntegerBit;

// sign: 1 bit; exponent: biased, 15 bits; significand: 64 bits with the explicit integer bit.
inline Extended Bits(bool sign, uint16_t exponent, uint64_t significand) {
  return Extended::FromFields(sign, exponent, significand);
}

// Biased extended exponent of 2^k.
constexpr uint16_t PowerOfTwo(int k) { return static_cast<uint16_t>(ExponentOfOne + k); }

}  // namespace curves::testing
