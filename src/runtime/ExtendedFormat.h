#pragma once
// The fields of the 80-bit extended format, as the x87 unit stores them: a 16-bit word of the
// sign (bit 15) over the biased exponent (bits 0..14), and a 64-bit significand whose top bit
// is the integer bit, explicit (0 only for zeros and subnormals, whose exponent field is 0).
// Extended and the software backend both speak these names; no other file spells the numbers.

#include <cstdint>

namespace curves {

struct ExtendedFormat {
  static constexpr int32_t ExponentBias = 16383;       // the exponent field of [1, 2)
  static constexpr uint16_t ExponentMask = 0x7FFF;     // of the sign-and-exponent word
  static constexpr uint16_t SpecialExponent = 0x7FFF;  // the field of infinities and NaNs
  static constexpr uint16_t SignMask = 0x8000;         // of the sign-and-exponent word
  static constexpr uint64_t IntegerBit = uint64_t{1} << 63;
};

}  // namespace curves
