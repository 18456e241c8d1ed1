#pragma once
// Conversion of one number token. The error position is 0 for a valid token, nonzero (the
// 1-based offset of the offending byte, or length + 1 where a byte is missing) otherwise.

#include <cstdint>

#include "runtime/Extended.h"

namespace curves {

inline constexpr int32_t IntegerTokenLimit = 32;
inline constexpr int32_t RealTokenLimit = 64;

struct IntegerParse {
  int32_t value;
  int32_t errorPosition;
};
struct RealParse {
  Extended value;
  int32_t errorPosition;
};

// Decimal with an optional sign, in the signed 32-bit range; or hexadecimal after "$", "x",
// "X", "0x" or "0X" (no sign), at most 8 significant digits, read as a two's-complement
// pattern: "$FFFFFFFF" is -1.
IntegerParse ParseInteger(const char* token, int32_t length);

// [sign] digits [. digits] [(E|e) [sign] digits]; the mantissa may have no digits (".", "e5"
// read as 0). The mantissa is accumulated digit by digit in extended precision, then scaled
// by 10^(exponent - fraction digits). A negative sign applies to zero too. An exponent of
// 1,000,000,000 or more saturates there, so it still gives +inf or 0 by its sign. An empty
// token (or spaces alone) is invalid. An invalid token gives +0, never scaled.
// Up to 19 mantissa digits every step is exact, and the integer the digits spell is converted
// once instead; longer mantissas take the steps digit by digit.
// Example: "-2.5e-3" gives -(25 / 10^4), each operation rounded to 64 bits.
RealParse ParseReal(const char* token, int32_t length);

// The same contract, always digit by digit: the general conversion on its own, which the
// exact one must match bit for bit.
RealParse ParseRealDigitByDigit(const char* token, int32_t length);

}  // namespace curves
