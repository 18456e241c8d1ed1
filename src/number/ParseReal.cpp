#include "number/ParseNumber.h"

#include <bit>
#include <cstring>

#include "number/PowerTables.h"
#include "number/ScaleByPowerOfTen.h"

namespace curves {

namespace {

// An exponent is accumulated up to this value and held there. Below it every exponent is
// exact, and even with 63 fraction digits subtracted the scale exponent stays in 32 bits.
// A larger exponent saturates rather than wrapping, so it still gives +inf or 0 by its sign
// through the scale step's limits (|E| >= 5120) instead of an arbitrary wrapped value.
constexpr int32_t ExponentSaturation = 1000000000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digit's value, or more than 9 for any other byte.
uint32_t DigitValue(char c) { return static_cast<uint32_t>(static_cast<unsigned char>(c)) - '0'; }

RealParse Invalid(int32_t position) { return {Extended(0), position}; }

// Mantissas of up to 19 digits are exact integers below 2^64.
constexpr int32_t MaxExactDigits = 19;
static_assert(UINT64_MAX / 10 >= 999'999'999'999'999'999u);
// Exponents of up to 4 digits are below 10^4, far inside the scale step's limits (|E| >= 5120
// is decided without the mantissa) even with 19 fraction digits taken off; longer ones, and
// their saturation, are left to the general steps.
constexpr int32_t MaxCommonExponentDigits = 4;

// The mantissa m = m * 10 + d, each operation rounded to 64 bits, with the leading digits in a
// 64-bit integer. Every integer below 2^64 is an extended value (64-bit significand), so while
// m * 10 + d stays below 2^64 both operations of a step have an exact result, rounding changes
// nothing, and the extended m equals the integer. The first digit that would take the integer
// to 2^64 or beyond (the 20th significant one at the latest) converts it, exactly, and it and
// every later digit take the rounded extended steps: from there on the same operations on the
// same values as a digit-by-digit extended loop, so the same bits.
class Mantissa {
 public:
  // Takes the run of digits that starts at token[i] and returns the index after it.
  int32_t AddDigits(const char* token, int32_t i, int32_t length) {
    if (exact_) {
      for (; i < length; ++i) {
        const uint32_t digit = DigitValue(token[i]);
        if (digit > 9) return i;
        if (whole_ > LastExactBefore) break;
        whole_ = whole_ * 10 + digit;
      }
      if (i == length) return i;
      value_ = Widened(whole_);  // token[i] is the first digit of the rounded steps
      exact_ = false;
    }
    for (; i < length; ++i) {
      const uint32_t digit = DigitValue(token[i]);
      if (digit > 9) break;
      value_ = value_ * Extended(10) + Extended(static_cast<int32_t>(digit));
    }
    return i;
  }
  Extended Value() const { return exact_ ? Widened(whole_) : value_; }

  // The integer as an extended value, exactly: normalised into the 64-bit significand.
  static Extended Widened(uint64_t n) {
    if (n == 0) return Extended(0);
    const int shift = std::countl_zero(n);
    return Extended::FromFields(false, static_cast<uint16_t>(ExponentOfOne + 63 - shift),
                                n << shift);
  }

 private:
  // The largest m with m * 10 + 9 <= 2^64 - 1: ((2^64 - 1) - 9) div 10.
  static constexpr uint64_t LastExactBefore = (UINT64_MAX - 9) / 10;
  static_assert(LastExactBefore == 1'844'674'407'370'955'160);

  static constexpr int ExponentOfOne = 16383;  // biased exponent field of [1, 2)

  uint64_t whole_ = 0;
  bool exact_ = true;
  Extended value_ = Extended(0);  // used once the integer has been converted
};

// m * 10^e as ScaleByPowerOfTen gives it; a short scale takes its one table step inline.
Extended Scale(Extended m, int32_t e) {
  if (e == 0) return m;
  if (e > -32 && e < 32) return powers::ScaleWithinFirstTable(m, e);
  return ScaleByPowerOfTen(m, e);
}

// The bytes are looked at eight at a time in the bytes of one word, lowest byte first.
static_assert(std::endian::native == std::endian::little);

constexpr uint64_t PowersOfTen[9] = {1,         10,         100,         1'000,      10'000,
                                     100'000,   1'000'000,  10'000'000,  100'000'000};

// The run of digits at p (before end) added to `whole` digit by digit, whole * 10 + d each
// (wrapping past 2^64, which the caller then discards); returns the byte after the run. While
// eight bytes are left, a word at a time: a byte is a digit exactly when its high half is 3
// and adding 6 leaves it 3, so the lowest byte failing that ends the run (a carry out of a
// byte starts only at a byte of 0xFA or more, itself no digit, and runs upward); the n digits
// before it, moved to the top of the word with zeros below (leading zeros), become their
// value in three multiplications: pairs, then groups of four, then the eight.
// Worth its constants only for long runs: the fraction's.
const char* AddDigitRun(const char* p, const char* end, uint64_t& whole) {
  constexpr uint64_t EachByte = 0x0101'0101'0101'0101u;
  constexpr uint64_t HighHalves = EachByte * 0xF0;
  constexpr uint64_t Zeros = EachByte * '0';
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const uint64_t other = ((word & HighHalves) ^ Zeros) | (((word + EachByte * 6) & HighHalves) ^ Zeros);
    const int n = other == 0 ? 8 : std::countr_zero(other) / 8;
    if (n == 0) return p;
    uint64_t digits = (word - Zeros) << (8 * (8 - n));
    digits = (digits * 10) + (digits >> 8);  // pairs in the odd bytes
    digits = (((digits & 0x0000'00FF'0000'00FFu) * 0x000F'4240'0000'0064u) +
              (((digits >> 16) & 0x0000'00FF'0000'00FFu) * 0x0000'2710'0000'0001u)) >>
             32;
    whole = whole * PowersOfTen[n] + digits;
    p += n;
    if (n < 8) return p;
  }
  for (uint32_t d; p < end && (d = DigitValue(*p)) <= 9; ++p) whole = whole * 10 + d;
  return p;
}

// The common token: [sign] digits [. digits] [(E|e) [sign] digits], at most 19 mantissa digits
// and at most 4 exponent digits, no spaces. Up to 19 digits every m * 10 + d stays below 10^19
// < 2^64, so each rounded step of the digit loop is exact and m is the integer the digits
// spell, converted once. False for any other token (valid or not), which the general steps
// below take from its start.
bool ParseCommonReal(const char* token, int32_t length, Extended& value) {
  const char* p = token;
  const char* const end = token + length;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') {
    if (++p == end) return false;  // a sign alone
  }
  const char* const digitsStart = p;
  uint64_t whole = 0;
  for (uint32_t d; p < end && (d = DigitValue(*p)) <= 9; ++p) whole = whole * 10 + d;
  const char* integerEnd = p;
  int32_t fractionDigits = 0;
  if (p < end && *p == '.') {
    const char* const fractionStart = ++p;
    p = AddDigitRun(p, end, whole);
    fractionDigits = static_cast<int32_t>(p - fractionStart);
  }
  // A wrapped integer is thrown away here: more than 19 digits go the general way.
  if ((integerEnd - digitsStart) + fractionDigits > MaxExactDigits) return false;
  int32_t exponent = 0;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    const bool exponentNegative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* const exponentStart = p;
    for (uint32_t d; p < end && (d = DigitValue(*p)) <= 9; ++p) {
      // Held at five digits: a longer exponent goes the general way below, so it must not wrap.
      if (exponent < 10000) exponent = exponent * 10 + static_cast<int32_t>(d);
    }
    const auto exponentDigits = p - exponentStart;
    if (exponentDigits == 0 || exponentDigits > MaxCommonExponentDigits) return false;
    if (exponentNegative) exponent = -exponent;
  }
  if (p != end) return false;
  // Below 2^63 the integer converts as a signed one, exactly; above it by its fields.
  const Extended m = whole <= uint64_t{INT64_MAX} ? Extended::FromInt64(static_cast<int64_t>(whole))
                                                 : Mantissa::Widened(whole);
  value = Scale(m, exponent - fractionDigits);
  if (negative) value = -value;  // after the scale, so "-0" is a negative zero
  return true;
}

}  // namespace

namespace {

// Every token by the steps of the grammar, digit by digit; out of line, so that the common
// token's path above keeps its call cheap.
[[gnu::noinline]] RealParse ParseAnyReal(const char* token, int32_t length) {
  int32_t i = 0;
  while (i < length && token[i] == ' ') ++i;
  if (i == length) return Invalid(length + 1);  // nothing to read

  bool negative = false;
  if (token[i] == '+' || token[i] == '-') {
    negative = token[i] == '-';
    if (++i == length) return Invalid(length + 1);  // a sign alone
  }

  // The digits of the integer part, then of the fraction, in the order of the text.
  Mantissa mantissa;
  i = mantissa.AddDigits(token, i, length);
  int32_t fractionDigits = 0;
  if (i < length && token[i] == '.') {
    const int32_t fractionStart = ++i;
    i = mantissa.AddDigits(token, i, length);
    fractionDigits = i - fractionStart;
  }

  int64_t exponent = 0;  // 64 bits: one more digit after 999,999,999 must not wrap
  if (i < length && (token[i] == 'E' || token[i] == 'e')) {
    ++i;
    bool exponentNegative = false;
    if (i < length && (token[i] == '+' || token[i] == '-')) {
      exponentNegative = token[i] == '-';
      ++i;
    }
    if (i == length) return Invalid(length + 1);  // the exponent needs a digit
    if (!IsDigit(token[i])) return Invalid(i + 1);
    for (; i < length && IsDigit(token[i]); ++i) {
      if (exponent < ExponentSaturation) exponent = exponent * 10 + (token[i] - '0');
    }
    if (exponent > ExponentSaturation) exponent = ExponentSaturation;
    if (exponentNegative) exponent = -exponent;
  }
  if (i != length) return Invalid(i + 1);

  Extended m = ScaleByPowerOfTen(mantissa.Value(), static_cast<int32_t>(exponent) - fractionDigits);
  if (negative) m = -m;  // after the scale, so "-0" is a negative zero
  return {m, 0};
}

}  // namespace

RealParse ParseReal(const char* token, int32_t length) {
  if (length > 0 && token[0] != ' ') {
    if (Extended value; ParseCommonReal(token, length, value)) return {value, 0};
  }
  return ParseAnyReal(token, length);
}

}  // namespace curves
