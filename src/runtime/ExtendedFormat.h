#pragma once
// The fields of the 80-bit extended format, as the x87 unit stores them: a 16-bit word of the
// sign (bit 15) over the biased exponent (bits 0..14), and a 64-bit significand whose top bit
// is the integer bit, explicit (0 only for zeros and subnormals, whose exponent field is 0).
// Extended and the software backend both speak these names; no other file spells the numbers.
// Beside it the 64-bit real's fields, which the conversions both ways and the real form read.

#include <cstdint>

namespace curves {

struct ExtendedFormat {
  static constexpr int32_t ExponentBias = 16383;       // the exponent field of [1, 2)
  static constexpr uint16_t ExponentMask = 0x7FFF;     // of the sign-and-exponent word
  static constexpr uint16_t SpecialExponent = 0x7FFF;  // the field of infinities and NaNs
  static constexpr uint16_t SignMask = 0x8000;         // of the sign-and-exponent word
  static constexpr uint64_t IntegerBit = uint64_t{1} << 63;
  static constexpr int SignificandBits = 64;
  // The binary exponent of the highest finite binade: the field below the special one.
  static constexpr int32_t HighestExponent = SpecialExponent - 1 - ExponentBias;
};

// The 64-bit real: sign (bit 63), an 11-bit biased exponent (bits 52..62) and a 52-bit fraction
// under an implicit integer bit (absent for zeros and subnormals, whose exponent field is 0).
struct Real64Format {
  static constexpr int FractionBits = 52;
  static constexpr int32_t ExponentBias = 1023;       // the exponent field of [1, 2)
  static constexpr uint32_t SpecialExponent = 0x7FF;  // the field of infinities and NaNs
  static constexpr uint64_t SignBit = uint64_t{1} << 63;
  static constexpr uint64_t FractionMask = (uint64_t{1} << FractionBits) - 1;
  static constexpr uint64_t InfinityBits = uint64_t{SpecialExponent} << FractionBits;
  static constexpr uint64_t QuietBit = uint64_t{1} << (FractionBits - 1);
};

}  // namespace curves
