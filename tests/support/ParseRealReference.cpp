#include "support/ParseRealReference.h"

#include "number/ScaleByPowerOfTen.h"

namespace curves::testing {

namespace {

// An exponent is accumulated up to this value and held there. Below it every exponent is
// exact, and even with 63 fraction digits subtracted the scale exponent stays in 32 bits.
// A larger exponent saturates rather than wrapping, so it still gives +inf or 0 by its sign
// through the scale step's limits (|E| >= 5120) instead of an arbitrary wrapped value.
constexpr int32_t ExponentSaturation = 1000000000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

RealParse Invalid(int32_t position) { return {Extended(0), position}; }

}  // namespace

RealParse ParseRealReference(const char* token, int32_t length) {
  int32_t i = 0;
  while (i < length && token[i] == ' ') ++i;
  if (i == length) return Invalid(length + 1);  // nothing to read

  bool negative = false;
  if (token[i] == '+' || token[i] == '-') {
    negative = token[i] == '-';
    if (++i == length) return Invalid(length + 1);  // a sign alone
  }

  // m = m * 10 + d, each operation rounded: exact up to 19 digits, rounded step by step after.
  const Extended ten(10);
  Extended m(0);
  for (; i < length && IsDigit(token[i]); ++i) m = m * ten + Extended(token[i] - '0');
  int32_t fractionDigits = 0;
  if (i < length && token[i] == '.') {
    for (++i; i < length && IsDigit(token[i]); ++i) {
      m = m * ten + Extended(token[i] - '0');
      ++fractionDigits;
    }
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

  m = ScaleByPowerOfTen(m, static_cast<int32_t>(exponent) - fractionDigits);
  if (negative) m = -m;  // after the scale, so "-0" is a negative zero
  return {m, 0};
}

}  // namespace curves::testing
