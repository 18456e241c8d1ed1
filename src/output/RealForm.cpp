#include "output/RealForm.h"

#include <array>
#include <cstring>

#include "input/ScaleByPowerOfTen.h"
#include "runtime/NumericEnvironment.h"

namespace curves {

namespace {

constexpr int64_t TenTo17 = 100'000'000'000'000'000;
constexpr uint64_t TenTo18 = 1'000'000'000'000'000'000;
constexpr uint64_t TenTo15 = 1'000'000'000'000'000;
constexpr uint64_t TenTo14 = 100'000'000'000'000;

constexpr uint16_t SpecialExponentField = 0x7FFF;
constexpr int32_t ExponentBias = 16383;
constexpr uint64_t IntegerBit = 0x8000'0000'0000'0000u;

// "00", "01", ..., "99": the two characters of n, 0 <= n < 100, at 2n.
constexpr std::array<char, 200> DigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    pairs[static_cast<std::size_t>(2 * n)] = static_cast<char>('0' + n / 10);
    pairs[static_cast<std::size_t>(2 * n + 1)] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// The 2 digits of n < 100.
void PutTwo(char* out, uint32_t n) { std::memcpy(out, &DigitPairs[2 * n], 2); }

// The 4 digits of n < 10^4.
void PutFour(char* out, uint32_t n) {
  PutTwo(out, n / 100);
  PutTwo(out + 2, n % 100);
}

// The 14 digits of n < 10^14, leading zeros included: 6 above 10^8, 8 below; each part fits
// in 32 bits.
void PutFourteen(char* out, uint64_t n) {
  const auto high = static_cast<uint32_t>(n / 100'000'000);  // < 10^6
  const auto low = static_cast<uint32_t>(n % 100'000'000);
  PutTwo(out, high / 10'000);
  PutFour(out + 2, high % 10'000);
  PutFour(out + 6, low / 10'000);
  PutFour(out + 10, low % 10'000);
}

void FormatSpecial(Extended value, char* out) {
  // Only a significand of the integer bit alone is an infinity; every other pattern with this
  // exponent field (pseudo-infinity included) is treated as not a number.
  const bool infinity = value.Significand() == IntegerBit;
  const char* text = infinity ? (value.SignBit() ? "-Inf" : "+Inf") : "Nan";
  const int length = infinity ? 4 : 3;
  std::memset(out, ' ', static_cast<std::size_t>(RealFormWidth - length));
  std::memcpy(out + RealFormWidth - length, text, static_cast<std::size_t>(length));
}

}  // namespace

void FormatReal(Extended value, char* out) {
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
  // 0 <= a < 16 keeps the integer below 1.6 * 10^18: D1..D18 under an overflow digit of 0 or 1.
  auto y = static_cast<uint64_t>(RoundToInt64(a * Extended::FromInt64(TenTo17)));
  uint32_t overflowDigit = 0;
  if (y >= TenTo18) {
    y -= TenTo18;
    overflowDigit = 1;
  }

  // D1..D15 as one number; D16 is the hundreds digit of the rest, and D17, D18 are never
  // looked at. Half up on D16 alone: a 5 there rounds up whatever follows it. The carry runs
  // through the 15 digits by itself; only one out of D1 (all fifteen were 9) reaches the
  // overflow digit, and that needs D1 = 9, so it never meets an overflow digit of 1 (D1 <= 5
  // then).
  uint64_t head = y / 1000;
  if (static_cast<uint32_t>(y % 1000) >= 500) {
    ++head;
    if (head == TenTo15) {
      head = 0;
      ++overflowDigit;
    }
  }

  // With an overflow digit it leads and D15 drops out unrounded: D15 never rounds D14.
  uint64_t shown = head;  // 15 digits
  int32_t exponent = k;
  if (overflowDigit != 0) {
    shown = overflowDigit * TenTo14 + head / 10;
    exponent = k + 1;
  }

  out[0] = value.SignBit() ? '-' : ' ';
  out[1] = static_cast<char>('0' + shown / TenTo14);
  out[2] = '.';
  PutFourteen(out + 3, shown % TenTo14);
  out[17] = 'E';
  out[18] = exponent < 0 ? '-' : '+';
  // |exponent| is at most 4951 (the smallest subnormal), so four digits always suffice.
  PutFour(out + 19, static_cast<uint32_t>(exponent < 0 ? -exponent : exponent));
}

}  // namespace curves
