#include "support/RealFormReference.h"

#include "number/RealForm.h"

#include "number/ScaleByPowerOfTen.h"
#include "runtime/NumericEnvironment.h"

namespace curves::testing {

namespace {

// 23 less the sign, the point, "E", the exponent's sign and its 4 digits.
constexpr int ShownDigits = 15;
constexpr int ExponentDigits = 4;
// a * 10^17 for 1 <= a < 16 has 18 digits below an overflow digit of 0 or 1.
constexpr int ScaledDigits = 18;
constexpr int RoundingDigit = 16;  // D16; D17 and D18 are never looked at
constexpr int64_t TenTo17 = 100'000'000'000'000'000;
constexpr int64_t TenTo18 = 1'000'000'000'000'000'000;

constexpr uint16_t SpecialExponentField = Extended::SpecialExponent;
constexpr int32_t ExponentBias = Extended::ExponentBias;
constexpr uint64_t IntegerBit = Extended::IntegerBit;

char DigitChar(int digit) { return static_cast<char>('0' + digit); }

void FormatSpecial(Extended value, char* out) {
  // Only a significand of the integer bit alone is an infinity; every other pattern with this
  // exponent field (pseudo-infinity included) is treated as not a number.
  const bool infinity = value.Significand() == IntegerBit;
  const char* text = infinity ? (value.SignBit() ? "-Inf" : "+Inf") : "Nan";
  const int length = infinity ? 4 : 3;
  for (int i = 0; i < RealFormWidth - length; ++i) out[i] = ' ';
  for (int i = 0; i < length; ++i) out[RealFormWidth - length + i] = text[i];
}

}  // namespace

void FormatRealReference(Extended value, char* out) {
  if (value.BiasedExponent() == SpecialExponentField) {
    FormatSpecial(value, out);
    return;
  }

  // Scale a = |value| into [1, 16) by powers of ten, k counting them. Each pass takes the
  // power that the binary exponent suggests; the estimate lies below log10 2, so a pass can
  // fall short and another follows, until the exponent is 0..3. An exponent field of 0 (a
  // subnormal) gives e = -16383 by the same subtraction.
  Extended a = value.Abs();
  int32_t k = 0;
  while (!a.IsZero()) {
    const int32_t h = DecimalExponentEstimate(int32_t{a.BiasedExponent()} - ExponentBias);
    if (h == 0) break;
    k += h;
    a = ScaleByPowerOfTen(a, -h);
  }

  // One rounding to extended by the multiplication, then one to an integer, ties to even.
  // a < 16 keeps the integer below 1.6e18, far inside the 64-bit range.
  int64_t scaled = RoundToInt64(a * Extended::FromInt64(TenTo17));
  int overflowDigit = 0;
  if (scaled >= TenTo18) {
    scaled -= TenTo18;
    overflowDigit = 1;
  }
  int digit[ScaledDigits];  // digit[0] is D1
  for (int i = ScaledDigits - 1; i >= 0; --i) {
    digit[i] = static_cast<int>(scaled % 10);
    scaled /= 10;
  }

  // Half up on D16 alone: a 5 there rounds up whatever D17 and D18 hold.
  if (digit[RoundingDigit - 1] >= 5) {
    int i = ShownDigits - 1;  // D15
    while (i >= 0 && digit[i] == 9) digit[i--] = 0;
    // A carry out of D1 needs D1 = 9, so it never meets an overflow digit of 1 (D1 <= 5 then).
    if (i >= 0) {
      ++digit[i];
    } else {
      ++overflowDigit;
    }
  }

  // With an overflow digit it leads and D15 drops out unrounded: D15 never rounds D14.
  int shown[ShownDigits];
  int32_t exponent = k;
  if (overflowDigit != 0) {
    shown[0] = overflowDigit;
    for (int i = 1; i < ShownDigits; ++i) shown[i] = digit[i - 1];
    exponent = k + 1;
  } else {
    for (int i = 0; i < ShownDigits; ++i) shown[i] = digit[i];
  }

  int n = 0;
  out[n++] = value.SignBit() ? '-' : ' ';
  out[n++] = DigitChar(shown[0]);
  out[n++] = '.';
  for (int i = 1; i < ShownDigits; ++i) out[n++] = DigitChar(shown[i]);
  out[n++] = 'E';
  out[n++] = exponent < 0 ? '-' : '+';
  // |exponent| is at most 4951 (the smallest subnormal), so four digits always suffice.
  int32_t magnitude = exponent < 0 ? -exponent : exponent;
  for (int i = ExponentDigits - 1; i >= 0; --i) {
    out[n + i] = DigitChar(magnitude % 10);
    magnitude /= 10;
  }
}

}  // namespace curves::testing
