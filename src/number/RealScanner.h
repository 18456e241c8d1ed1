#pragma once
// The grammar of a real token, read once into a record that the two conversions work from:
//   [sign] digits [. digits] [(E|e) [sign] digits]
// The mantissa may have no digits at all (".", "e5" read as 0), but at least one byte must
// follow a sign, and the exponent needs a digit. ParseReal scans a token it is given whole;
// the line reader scans straight over its buffer and takes the token only where the scan
// stopped at a blank. Inline, so that the record stays in registers.

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "number/PowerTables.h"
#include "number/ScaleByPowerOfTen.h"
#include "runtime/Assert.h"
#include "runtime/ByteOrder.h"
#include "runtime/Compiler.h"
#include "runtime/Extended.h"

namespace curves {

// An exponent is accumulated up to this value and held there. Below it every exponent is
// exact; a larger one saturates instead of wrapping, so it still gives +inf or 0 by its sign
// through the scale step's limits (|E| >= 5120) whatever the fraction digits take off.
inline constexpr int32_t ExponentSaturation = 1'000'000'000;

// Up to 19 digits every m * 10 + d stays below 10^19 < 2^64: the digit-by-digit extended
// steps are exact there and give the integer the digits spell.
inline constexpr int32_t MaxExactDigits = 19;
static_assert(UINT64_MAX / 10 >= 999'999'999'999'999'999u);

struct RealScan {
  const char* stop;       // the first byte that does not fit where it stands, or the end
  const char* digits;     // the integer digits; the fraction's follow the point after them
  uint64_t leading;       // the mantissa's digits as an integer, modulo 2^64
  int32_t integerDigits;  // leading zeros included
  int32_t fractionDigits;
  int32_t exponent;  // with its sign, saturated at +-ExponentSaturation
  bool incomplete;   // the token may not end at `stop`: a digit (or a byte) is required
  bool negative;     // a "-" sign, which applies to zero too
};

// The digit's value, or more than 9 for any other byte.
inline uint32_t DigitValue(char c) {
  return static_cast<uint32_t>(static_cast<unsigned char>(c)) - '0';
}

// The bytes are looked at eight at a time in the bytes of one word, lowest byte first
// (LoadLittle), so that the first byte that ends a run is the lowest marked one.

inline constexpr uint64_t PowersOfTenBelow2To27[9] = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};

// Up to K digits from p[I] on added to `whole` one by one, unrolled; returns the index of the
// byte after them. The index, not a pointer, leaves one register to set at each exit.
template <int I, int K>
CURVES_ALWAYS_INLINE inline int TakeDigitsFrom(const char* p, uint64_t& whole) {
  if constexpr (I == K) {
    return K;
  } else {
    const uint32_t d = DigitValue(p[I]);
    if (d > 9) return I;
    whole = whole * 10 + d;
    return TakeDigitsFrom<I + 1, K>(p, whole);
  }
}

template <int K>
CURVES_ALWAYS_INLINE inline const char* TakeDigits(const char* p, uint64_t& whole) {
  return p + TakeDigitsFrom<0, K>(p, whole);
}

// Digits taken one by one after a word of eight before the next word.
inline constexpr int DigitsAfterAWord = 5;

// Where a scan's bytes end. Bounded: at `end`, which the scan never reads. Fenced: the byte at
// `end` fits nowhere in a number (the reader puts a byte 255 there), so every loop
// stops there by itself and needs no bounds test, and at least 8 bytes from any place up to
// `end` may be read.
enum class ScanBounds { Bounded, Fenced };

template <ScanBounds Bounds>
CURVES_ALWAYS_INLINE inline bool Within(const char* p, const char* end) {
  if constexpr (Bounds == ScanBounds::Fenced) {
    return true;
  } else {
    return p < end;
  }
}

// The run of digits at p added to `whole` digit by digit, whole * 10 + d each (modulo 2^64);
// returns the byte after the run. Where eight bytes may be read, eight at once: adding 0x46 to a
// byte sets its high bit from ':' (0x3A) up, subtracting 0x30 sets it below '0', so the lowest
// byte with either high bit ends the run (a carry or borrow leaves a byte only at one so marked,
// and runs upward); the n digits before it, moved to the top of the word with zeros below
// (leading zeros), become their value in three multiplications: pairs, then groups of four, then
// the eight. Fenced, word after word to the end of the run; bounded, digits after the first
// eight, and a run near the end, go byte by byte. For the fraction, which carries most digits:
// eight digits in three multiplications and one test, where byte by byte takes a
// multiplication and a test each; see the benchmark.
template <ScanBounds Bounds>
CURVES_ALWAYS_INLINE inline const char* AddDigitRun(const char* p, const char* end,
                                                    uint64_t& whole) {
  constexpr uint64_t EachByte = 0x0101'0101'0101'0101u;
  constexpr uint64_t Zeros = EachByte * '0';
  while (Bounds == ScanBounds::Fenced || end - p >= 8) {
    const auto word = LoadLittle<uint64_t>(p);
    const uint64_t marked = ((word + EachByte * 0x46) | (word - Zeros)) & (EachByte * 0x80);
    const int n = std::countr_zero(marked) / 8;  // 8 when none is marked
    if (n == 0) return p;
    uint64_t digits = (word - Zeros) << (8 * (8 - n));
    digits = (digits * 10) + (digits >> 8);  // pairs in the odd bytes
    digits = (((digits & 0x0000'00FF'0000'00FFu) * 0x000F'4240'0000'0064u) +
              (((digits >> 16) & 0x0000'00FF'0000'00FFu) * 0x0000'2710'0000'0001u)) >>
             32;
    whole = whole * PowersOfTenBelow2To27[n] + digits;
    p += n;
    if (n < 8) return p;
    if constexpr (Bounds == ScanBounds::Bounded) {
      break;
    } else {
      // After eight, the few digits that most runs still have one by one: for one or two
      // digits that is less than a second word's steps (see the benchmark, clustered and
      // long-lines).
      const char* const before = p;
      p = TakeDigits<DigitsAfterAWord>(p, whole);
      if (p - before < DigitsAfterAWord) return p;
    }
  }
  for (uint32_t d; p < end && (d = DigitValue(*p)) <= 9; ++p) whole = whole * 10 + d;
  return p;
}

inline constexpr int UnrolledIntegerDigits = 10;

// Scans from p (up to end), stopping at the first byte that does not fit.
template <ScanBounds Bounds = ScanBounds::Bounded>
CURVES_ALWAYS_INLINE inline RealScan ScanReal(const char* p, const char* end) {
  RealScan s;
  s.incomplete = false;
  s.negative = false;
  s.fractionDigits = 0;
  s.exponent = 0;
  if (Within<Bounds>(p, end) && (*p == '+' || *p == '-')) {
    s.negative = *p == '-';
    ++p;
  }
  // A token byte must follow a sign, and an empty token is none; for a token given whole a
  // byte below 33 would stop the scan below anyway, at the same place.
  if (!Within<Bounds>(p, end) || static_cast<unsigned char>(*p) <= ' ') {
    s.stop = p;
    s.incomplete = true;
    s.digits = p;
    s.integerDigits = 0;
    s.leading = 0;
    return s;
  }
  s.digits = p;
  uint64_t whole = 0;
  if constexpr (Bounds == ScanBounds::Fenced) {
    // The integer digits one by one, unrolled, for up to ten, the fifth to eighth at once where
    // all four are digits; a longer run goes on by words. Unrolled, the one to three integer
    // digits of most tokens take no loop test and no word's steps, and the four at once serve
    // the runs of seven to nine (see the benchmark, example and wide-through-zero).
    int n = TakeDigitsFrom<0, 4>(p, whole);
    if (n == 4) {
      // The next four at once where all are digits.
      constexpr uint32_t EachByte = 0x0101'0101u;
      const auto word = LoadLittle<uint32_t>(p + 4);
      if ((((word + EachByte * 0x46) | (word - EachByte * '0')) & (EachByte * 0x80)) == 0) {
        uint32_t pairs = word - EachByte * '0';
        pairs = pairs * 10 + (pairs >> 8);  // the two pairs in bytes 0 and 2
        whole = whole * 10'000 + (pairs & 0xFF) * 100 + ((pairs >> 16) & 0xFF);
        n = TakeDigitsFrom<8, UnrolledIntegerDigits>(p, whole);
      } else {
        n = TakeDigitsFrom<4, UnrolledIntegerDigits>(p, whole);
      }
    }
    p += n;
    if (n == UnrolledIntegerDigits) p = AddDigitRun<Bounds>(p, end, whole);
  } else {
    for (uint32_t d; p < end && (d = DigitValue(*p)) <= 9; ++p) whole = whole * 10 + d;
  }
  s.integerDigits = static_cast<int32_t>(p - s.digits);
  if (Within<Bounds>(p, end) && *p == '.') {
    const char* const fraction = ++p;
    p = AddDigitRun<Bounds>(p, end, whole);
    s.fractionDigits = static_cast<int32_t>(p - fraction);
  }
  s.leading = whole;
  // Setting bit 5 maps "E" to "e" and no other byte there.
  if (Within<Bounds>(p, end) && (*p | 0x20) == 'e') {
    ++p;
    const bool negativeExponent = Within<Bounds>(p, end) && *p == '-';
    if (Within<Bounds>(p, end) && (*p == '+' || *p == '-')) ++p;
    if (!Within<Bounds>(p, end) || DigitValue(*p) > 9) {
      s.stop = p;
      s.incomplete = true;
      return s;
    }
    // The first two digits stay far below the saturation, so they take no test of it (the
    // exponents "e+00" of log-spaced; see the benchmark).
    auto x = static_cast<int32_t>(DigitValue(*p++));
    if (uint32_t d; Within<Bounds>(p, end) && (d = DigitValue(*p)) <= 9) {
      x = x * 10 + static_cast<int32_t>(d);
      ++p;
    }
    // Below 10^8 one more digit stays below 10^9; from there on it would reach 10^9 or more.
    for (uint32_t d; Within<Bounds>(p, end) && (d = DigitValue(*p)) <= 9; ++p) {
      x = x < ExponentSaturation / 10 ? x * 10 + static_cast<int32_t>(d) : ExponentSaturation;
    }
    s.exponent = negativeExponent ? -x : x;
  }
  s.stop = p;
  return s;
}

CURVES_ALWAYS_INLINE inline int32_t MantissaDigits(const RealScan& s) {
  return s.integerDigits + s.fractionDigits;
}

// The integer n as an extended value, exactly: normalised into the 64-bit significand.
CURVES_ALWAYS_INLINE inline Extended WidenedInteger(uint64_t n) {
  // Below 2^63 the integer converts as a signed one.
  if (n <= uint64_t{INT64_MAX}) return Extended::FromInt64(static_cast<int64_t>(n));
  constexpr int ExponentOfOne = Extended::ExponentBias;  // the field of [1, 2)
  return Extended::FromFields(false, static_cast<uint16_t>(ExponentOfOne + 63), n);
}

// m * 10^e as ScaleByPowerOfTen gives it; a short scale takes its one table step inline.
CURVES_ALWAYS_INLINE inline Extended ScaleShort(Extended m, int32_t e) {
  if (e == 0) return m;
  if (e > -32 && e < 32) return powers::ScaleWithinFirstTable(m, e);
  return ScaleByPowerOfTen(m, e);
}

// The exact conversion, for a scan of at most 19 mantissa digits: the integer converted once,
// then scaled, then the sign (after the scale, so "-0" is a negative zero).
// A token without an exponent and with fraction digits, the most common, divides once by an
// exact power of ten, taken straight from the table of those up to 10^22: the quotient the
// scale step gives, without the steps of the general short scale (see the benchmark).
CURVES_ALWAYS_INLINE inline Extended ConvertExact(const RealScan& s) {
  // More digits would not fit the 64-bit integer, nor convert exactly.
  CURVES_ASSERT(MantissaDigits(s) <= MaxExactDigits);
  const int32_t e = s.exponent - s.fractionDigits;
  // 1 <= -e <= 22, in one comparison.
  constexpr uint32_t LargestExactPower =
      static_cast<uint32_t>(std::size(powers::ExactPowersAsReal64)) - 1;
  const Extended m = static_cast<uint32_t>(-e - 1) < LargestExactPower
                         ? WidenedInteger(s.leading) / Extended(powers::ExactPowersAsReal64[-e])
                         : ScaleShort(WidenedInteger(s.leading), e);
  return s.negative ? -m : m;
}

// The general conversion, for any number of digits: m = m * 10 + d for each digit in the
// order of the text, each operation rounded to 64 bits, then scaled and signed.
Extended ConvertDigitByDigit(const RealScan& s);

// The value of a valid token's scan: the exact conversion where it applies, else the general.
CURVES_ALWAYS_INLINE inline Extended ConvertScan(const RealScan& s) {
  return MantissaDigits(s) <= MaxExactDigits ? ConvertExact(s) : ConvertDigitByDigit(s);
}

}  // namespace curves
