#pragma once
// The steps of FormatReal, inline: the difference tables make two forms a point, and the call
// of each would save registers and pass the value through memory twice a point. Everything
// else takes FormatReal.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The digits by the vector steps where the unit has them, unless the build takes the portable
// steps (CURVES_PORTABLE_DIGITS); the tests hold the vector steps against the text either way.
#if defined(__SSE2__) && !defined(CURVES_PORTABLE_DIGITS)
#define CURVES_VECTOR_DIGITS 1
#else
#define CURVES_VECTOR_DIGITS 0
#endif

#include "number/PowerTables.h"
#include "number/RealForm.h"
#include "number/ScaleByPowerOfTen.h"
#include "runtime/Assert.h"
#include "runtime/ByteOrder.h"
#include "runtime/Compiler.h"
#include "runtime/DecimalText.h"

namespace curves {

namespace realform {

inline constexpr int64_t TenTo17 = 100'000'000'000'000'000;
inline constexpr uint64_t TenTo15 = 1'000'000'000'000'000;
inline constexpr uint64_t TenTo8 = 100'000'000;

inline constexpr Extended::Raw One = Extended(1.0).ToRaw();
inline constexpr Extended::Raw TenTo17AsRaw = Extended::FromInt64(TenTo17).ToRaw();
inline constexpr Extended::Raw Sixteen = Extended(16.0).ToRaw();

inline constexpr uint16_t SpecialExponentField = Extended::SpecialExponent;
inline constexpr int32_t ExponentBias = Extended::ExponentBias;
inline constexpr uint64_t IntegerBit = Extended::IntegerBit;

// The 2 digits of n < 100.
inline void PutTwo(char* out, uint32_t n) { std::memcpy(out, &DigitPairs[2 * n], 2); }

// The 4 digits of n < 10^4.
inline void PutFour(char* out, uint32_t n) {
  PutTwo(out, n / 100);
  PutTwo(out + 2, n % 100);
}

// The 8 digits of n < 10^8, leading zeros included, as the bytes of a word (first digit in the
// lowest byte), all at once: the halves n div 10^4 and n mod 10^4 go into 32-bit lanes, each
// lane splits into two 16-bit lanes of hundreds, each of those into two bytes of tens. The
// quotients are multiplications and shifts, exact in these ranges: (v * 10486) >> 20 is
// v div 100 for v < 10^4, as 10486 / 2^20 exceeds 1/100 by less than 2.3 * 10^-7, so v times
// that excess stays below 0.0023 while v / 100 lies at least 0.01 below the next integer; in
// the same way (v * 103) >> 10 is v div 10 for v < 100 (excess below 0.06, gap 0.1). No
// lane's product reaches the bits of the next lane that are kept; the static checks below
// and the real-form tests cover the ends.
inline constexpr uint64_t EightDigits(uint32_t n) {
  const uint64_t halves = uint64_t{n / 10'000} | (uint64_t{n % 10'000} << 32);
  const uint64_t hundreds = ((halves * 10'486) >> 20) & 0x0000'007F'0000'007Fu;
  const uint64_t pairs = ((halves - 100 * hundreds) << 16) | hundreds;
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F'000F'000F'000Fu;
  const uint64_t digits = tens | ((pairs - 10 * tens) << 8);
  return digits + 0x3030'3030'3030'3030u;  // '0' in every byte
}
static_assert(EightDigits(0) == 0x3030'3030'3030'3030u);
static_assert(EightDigits(12'345'678) == 0x3837'3635'3433'3231u);
static_assert(EightDigits(99'999'999) == 0x3939'3939'3939'3939u);
static_assert(EightDigits(90'099'009) == 0x3930'3039'3930'3039u);

#if defined(__SSE2__)
// The digits of high and of low (each below 10^8, leading zeros included) in the 16 bytes of
// one vector, high's first: the lane splits of EightDigits made for both numbers at once, in
// 64-, 32- and 16-bit lanes. n div 10^4 is (n * 3518437209) >> 45 for any 32-bit n, the
// compiler's own quotient by a constant; (v * 5243) >> 19 is v div 100 for v < 10^4 (5243 /
// 2^19 exceeds 1/100 by less than 2.3 * 10^-7); (v * 6554) >> 16 is v div 10 for v < 100
// (excess below 6.2 * 10^-6). One set of vector steps for both, where two EightDigits make
// two; see the benchmark.
inline __m128i SixteenDigits(uint32_t high, uint32_t low) {
  const __m128i numbers = _mm_set_epi64x(static_cast<int64_t>(low), static_cast<int64_t>(high));
  const __m128i tenThousands =
      _mm_srli_epi64(_mm_mul_epu32(numbers, _mm_set1_epi32(static_cast<int32_t>(3518437209u))), 45);
  const __m128i rest = _mm_sub_epi32(numbers, _mm_mul_epu32(tenThousands, _mm_set1_epi32(10'000)));
  // 32-bit lanes of four digits each, in the order of the text.
  const __m128i fours = _mm_or_si128(tenThousands, _mm_slli_epi64(rest, 32));
  // The compiler would make each product by 100 or 10 below of shifts and additions; with the
  // factors opaque to it, each is one multiplication (see the benchmark).
  __m128i by100 = _mm_set1_epi16(100);
  __m128i by10 = _mm_set1_epi16(10);
  asm("" : "+x"(by100), "+x"(by10));
  const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
  const __m128i twos = _mm_or_si128(
      hundreds, _mm_slli_epi32(_mm_sub_epi16(fours, _mm_mullo_epi16(hundreds, by100)), 16));
  const __m128i tens = _mm_mulhi_epu16(twos, _mm_set1_epi16(6554));
  const __m128i digits =
      _mm_or_si128(tens, _mm_slli_epi16(_mm_sub_epi16(twos, _mm_mullo_epi16(tens, by10)), 8));
  return _mm_add_epi8(digits, _mm_set1_epi8('0'));
}
#endif

// The digit groups above are built in the bytes of one 64-bit word, lowest byte first.
inline void PutWord(char* out, uint64_t bytes) { StoreLittle(out, bytes); }

// "E", the sign and four digits of each exponent from -99 to 99, in the first 6 bytes of a
// word in memory (its low 6 on a little-endian machine).
inline constexpr int32_t ShortExponent = 99;
inline constexpr std::size_t ExponentTextWidth = 6;
inline constexpr std::array<uint64_t, 2 * ShortExponent + 1> ShortExponentTexts = [] {
  std::array<uint64_t, 2 * ShortExponent + 1> texts{};
  for (int32_t e = -ShortExponent; e <= ShortExponent; ++e) {
    const int32_t n = e < 0 ? -e : e;
    const char text[ExponentTextWidth] = {'E',
                                          e < 0 ? '-' : '+',
                                          '0',
                                          '0',
                                          static_cast<char>('0' + n / 10),
                                          static_cast<char>('0' + n % 10)};
    uint64_t word = 0;
    for (std::size_t i = 0; i < ExponentTextWidth; ++i) {
      word |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    }
    texts[static_cast<std::size_t>(e + ShortExponent)] = AsLittleEndian(word);
  }
  return texts;
}();

// 10^|h| for h = -22..22 at h + 22, the exact powers as 64-bit reals: the scale of a 64-bit
// real takes its factor by h itself, one load without the magnitude's steps.
inline constexpr std::array<double, 45> ExactPowersByExponent = [] {
  std::array<double, 45> table{};
  for (int32_t h = -22; h <= 22; ++h) {
    table[static_cast<std::size_t>(h + 22)] = powers::ExactPowersAsReal64[h < 0 ? -h : h];
  }
  return table;
}();

// round(y) for an extended y in [10^17, 1.6 * 10^18], ties to even. The x87 unit's own
// conversion under its rounding to nearest, one instruction on the value in its register,
// where the fields would take it through memory and shift them; elsewhere from
// the fields alone: y = S * 2^(E - 16446) with S the significand and E the exponent field, and
// 2^56 < 10^17 <= y < 2^61 puts the shift 16446 - E in 3..7, so the integer part is S shifted
// and the bits shifted out decide the rounding. The same integer as RoundToInt64 (whose range
// test cannot fire here), without the two extended additions it rounds with. (A 64-bit real's
// first pass, which FormatReal64Inline rounds before it knows whether the pass was the last,
// leaves a between 0.98 and 20.3 even where it falls short or reaches 16: y stays within
// 2^56 and 2^61, and the shift in 3..7, there too.)
inline uint64_t RoundToInteger(Extended y) {
#if CURVES_EXTENDED_X87
  return static_cast<uint64_t>(Extended::Backend::ToInt64Nearest(y.ToRaw()));
#else
  constexpr int UnitExponent = ExtendedFormat::ExponentBias + ExtendedFormat::SignificandBits - 1;
  const int shift = UnitExponent - int{y.BiasedExponent()};
  CURVES_ASSERT(shift >= 3 && shift <= 7);
  const uint64_t significand = y.Significand();
  const uint64_t whole = significand >> shift;
  const uint64_t rest = significand & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  return whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
#endif
}

// a = ScaleByPowerOfTen(a, -h): the call's P(u) step alone (inline) when |h| < 32, which is
// every h of a value between 10^-31 and 10^31 or so.
inline Extended ScaleDown(Extended a, int32_t h) {
  if (h > -32 && h < 32) return powers::ScaleWithinFirstTable(a, -h);
  return ScaleByPowerOfTen(a, -h);
}

inline void FormatSpecial(Extended value, char* out) {
  // Only a significand of the integer bit alone is an infinity; every other pattern with this
  // exponent field (pseudo-infinity included) is treated as not a number.
  const bool infinity = value.Significand() == IntegerBit;
  const char* text = infinity ? (value.SignBit() ? "-Inf" : "+Inf") : "Nan";
  const int length = infinity ? 4 : 3;
  std::memset(out, ' ', static_cast<std::size_t>(RealFormWidth - length));
  std::memcpy(out + RealFormWidth - length, text, static_cast<std::size_t>(length));
}

// Steps 4 to 7 of FormatRealInline from y, the integer a * 10^17 rounded, and k: the 23 bytes
// of a form whose sign bit is `negative`.
CURVES_ALWAYS_INLINE inline void PutShownDigits(uint64_t y, int32_t k, bool negative, char* out) {
  // Step 4, the digits shown rounded. y < 1.6 * 10^18 + 1: D1..D18 under an overflow digit of 0
  // or 1. D1..D15 with the overflow
  // digit in front is y div 1000, and rounding half up on D16 alone (D17, D18 never looked at)
  // is adding 500 first: D16 >= 5 exactly when y mod 1000 >= 500. A carry runs up by itself,
  // out of D1 into the overflow digit too.
  uint64_t shown = (y + 500) / 1000;
  int32_t exponent = k;
  // Step 5, an overflow digit: it leads and D15 drops out, already rounded: D15 never rounds D14.
  // A carry out of D1 needs D1..D15 all 9, so it only happens under an overflow digit of 0.
  if (shown >= TenTo15) {
    shown /= 10;
    exponent = k + 1;
  }

  // Step 6, the sign and the 15 digits: the first and 6 more in the 8 digits of shown div 10^8 (below 10^7, so they
  // begin with a 0), and 8 in those of the rest.
  const auto high = static_cast<uint32_t>(shown / TenTo8);
  const auto low = static_cast<uint32_t>(shown - uint64_t{high} * TenTo8);
  out[0] = negative ? '-' : ' ';
#if CURVES_VECTOR_DIGITS
  // The 16 digits at position 1, the first (a 0) and the second then overwritten by the
  // second and the point.
  const __m128i digits = SixteenDigits(high, low);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1), digits);
  out[1] = static_cast<char>(_mm_extract_epi16(digits, 0) >> 8);
  out[2] = '.';
#else
  // The first word put out whole at position 3, its tail then overwritten by the second.
  const uint64_t highDigits = EightDigits(high);
  out[1] = static_cast<char>(highDigits >> 8);
  out[2] = '.';
  PutWord(out + 3, highDigits >> 16);
  PutWord(out + 9, EightDigits(low));
#endif
  // Step 7, the exponent part: that of nearly every value from one table entry (one copy, not its sign and
  // digits one by one); |exponent| is at most 4951 (the smallest subnormal), so four
  // digits always suffice.
  if (exponent >= -ShortExponent && exponent <= ShortExponent) {
    std::memcpy(out + 17, &ShortExponentTexts[static_cast<std::size_t>(exponent + ShortExponent)],
                ExponentTextWidth);
    return;
  }
  out[17] = 'E';
  out[18] = exponent < 0 ? '-' : '+';
  PutFour(out + 19, static_cast<uint32_t>(exponent < 0 ? -exponent : exponent));
}

}  // namespace realform

// FormatReal's bytes, in the caller.
CURVES_ALWAYS_INLINE inline void FormatRealInline(Extended value, char* out) {
  using namespace realform;
  // Step 1, the special values: their text alone.
  if (value.BiasedExponent() == SpecialExponentField) {
    FormatSpecial(value, out);
    return;
  }

  // Step 2, scale a = |value| into [1, 16) by powers of ten, k counting them. Each pass takes the
  // power that the binary exponent suggests; the estimate lies below log10 2, so a pass can
  // fall short and another follows, until the exponent is 0..3. An exponent field of 0 (a
  // subnormal) gives e = -16383 by the same subtraction. A pass never makes a nonzero a zero
  // (it divides a >= 2^e by at most 10^h <= 2^e, or multiplies), so only the first pass needs
  // the zero test; a zero keeps k = 0 and gives the integer 0 below without its product.
  Extended a = value.Abs();
  int32_t k = 0;
  uint64_t y = 0;
  // Zero is the one value with both fields 0 (a nonzero significand under a 0 field is subnormal).
  if (a.BiasedExponent() != 0 || a.Significand() != 0) {
    for (;;) {
      const int32_t h = DecimalExponentEstimate(int32_t{a.BiasedExponent()} - ExponentBias);
      if (h == 0) break;
      k += h;
      a = ScaleDown(a, h);
      // Nearly always the first pass lands in [1, 16), exponents 0..3: two comparisons in the
      // registers tell, where the exponent would be read back through memory (the scaled a is
      // never a NaN, so the unordered case needs no test).
      if (!Extended::Backend::Less(a.ToRaw(), One) && Extended::Backend::Less(a.ToRaw(), Sixteen)) {
        break;
      }
    }
    // Step 3, y = a * 10^17: one rounding to extended by the multiplication, then one to an
    // integer, ties to even.
    y = RoundToInteger(a * Extended::FromInt64(TenTo17));
  }

  realform::PutShownDigits(y, k, value.SignBit(), out);
}

// FormatReal's bytes for a 64-bit real, in the caller: the same as FormatRealInline of its
// widened value, read from the 64-bit fields, which lie in a register, where the extended
// value's would go through memory, and with one pass of the scaling loop in the registers. A
// normal value's binary exponent is its field less 1023, exactly as after widening; the pass
// that scales it is the first pass of the loop, and none of its operations can fault, so
// none is checked. Whether that pass was the last, 1 <= a < 16, is read from the integer y:
// y strictly between 10^17 and 16 * 10^17 holds only then, since the product rounds
// monotonically (an a below 1 gives at most 10^17, one of 16 or more at least 16 * 10^17).
// Anything else (a pass that fell short or reached 16, a zero, a subnormal, a special value)
// takes the general steps, out of line. A common value is spared the checks and the loop's
// tests of FormatRealInline of the widened value; see the benchmark (wide-through-zero).
CURVES_ALWAYS_INLINE inline void FormatReal64Inline(double value, char* out) {
  using namespace realform;
  using Backend = Extended::Backend;
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const auto field =
      static_cast<int32_t>((bits >> Real64Format::FractionBits) & Real64Format::SpecialExponent);
  // Field 0 (zeros and subnormals) or the special one, in one unsigned comparison.
  if (static_cast<uint32_t>(field - 1) >= Real64Format::SpecialExponent - 1) [[unlikely]] {
    FormatReal(value, out);
    return;
  }
  const bool negative = (bits & Real64Format::SignBit) != 0;
  const Extended::Raw magnitude =
      Extended(std::bit_cast<double>(bits & ~Real64Format::SignBit)).ToRaw();
  const int32_t h = DecimalExponentEstimate(field - Real64Format::ExponentBias);
  uint64_t y = 0;
  if (h == 0) {
    // Exponents 0..3: already in [1, 16).
    y = RoundToInteger(Extended::FromRaw(Backend::Mul(magnitude, TenTo17AsRaw)));
  } else {
    Extended::Raw a = magnitude;
    if (h > -23 && h < 23) {
      const Extended::Raw power =
          Extended(ExactPowersByExponent[static_cast<std::size_t>(h + 22)]).ToRaw();
      a = h > 0 ? Backend::Div(a, power) : Backend::Mul(a, power);
    } else {
      a = ScaleDown(Extended::FromRaw(a), h).ToRaw();
    }
    y = RoundToInteger(Extended::FromRaw(Backend::Mul(a, TenTo17AsRaw)));
    if (y - (uint64_t{TenTo17} + 1) >= uint64_t{15 * TenTo17} - 1) [[unlikely]] {
      FormatReal(value, out);
      return;
    }
  }
  PutShownDigits(y, h, negative, out);
}

}  // namespace curves
