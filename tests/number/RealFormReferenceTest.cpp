// FormatReal against the digit-by-digit formatter it replaced (the reference): the same 23
// bytes for every value. The targeted tables run in every build; the random sweeps grow under
// CURVES_LONG_TESTS.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "number/RealForm.h"
#include "support/ExtendedPrint.h"
#include "support/MismatchLog.h"
#include "support/RealFormReference.h"

namespace curves {
namespace {

constexpr uint64_t IntegerBit = Extended::IntegerBit;
constexpr uint16_t BiasOfOne = Extended::ExponentBias;  // exponent field of [1, 2)

class Comparison {
 public:
  void Check(Extended value) {
    char fast[RealFormWidth];
    char reference[RealFormWidth];
    FormatReal(value, fast);
    testing::FormatRealReference(value, reference);
    Compare(fast, reference, [&] { return ::testing::PrintToString(value); });
  }
  // A 64-bit real: FormatReal of its widened value and FormatReal64 of the real itself.
  void Check(double value) {
    Check(Extended(value));
    char fast[RealFormWidth];
    char reference[RealFormWidth];
    FormatReal64(value, fast);
    testing::FormatRealReference(value, reference);
    Compare(fast, reference,
            [&] { return ::testing::PrintToString(value) + " as a 64-bit real"; });
  }
  // The values next to `centre` in the extended format, `reach` steps of the significand to
  // either side, within the binade of `centre` (the digit work sees them at k = 0 when the
  // centre lies in [1, 16)).
  void CheckAround(Extended centre, int reach) {
    const uint64_t significand = centre.Significand();
    for (int step = -reach; step <= reach; ++step) {
      const uint64_t s = significand + static_cast<uint64_t>(static_cast<int64_t>(step));
      if ((s & IntegerBit) == 0) continue;  // left the binade
      Check(Extended::FromFields(centre.SignBit(), centre.BiasedExponent(), s));
    }
  }
  int checked() const { return log_.Compared(); }

 private:
  template <class Describe>
  void Compare(const char* fast, const char* reference, const Describe& describe) {
    const std::string actual(fast, RealFormWidth);
    const std::string expected(reference, RealFormWidth);
    log_.Check(actual == expected, [&] {
      return describe() + "\n  written   " + actual + "\n  reference " + expected;
    });
  }
  testing::MismatchLog log_;
};

// The extended value nearest to y / 10^17, so that a * 10^17 rounds to y or next to it.
Extended ScaledTo(uint64_t y) {
  return Extended::FromInt64(static_cast<int64_t>(y)) / Extended::FromInt64(100'000'000'000'000'000);
}

// y from 18 digits and an overflow digit: D1..D18 as text.
uint64_t FromDigits(int overflowDigit, const std::string& digits) {
  uint64_t y = static_cast<uint64_t>(overflowDigit);
  for (char c : digits) y = y * 10 + static_cast<uint64_t>(c - '0');
  return y;
}

// Every length of a run of 9s ending at D15, under each D16 around the rounding threshold and
// each overflow digit, with and without low digits after D16; and the ends of the range of y:
// 10^17 (a = 1), just below and above 10^18 (where the overflow digit appears) and just below
// 1.6 * 10^18 (a just below 16). Around each, a few hundred neighbours: y steps by about 0.01
// to 0.09 per neighbour, so every integer near the target and the ties between are met.
TEST(RealFormReferenceTest, EveryCarryAndTheOverflowDigitBoundaries) {
  Comparison compare;
  for (int overflowDigit = 0; overflowDigit <= 1; ++overflowDigit) {
    for (int nines = 0; nines <= 15; ++nines) {
      for (char d16 : {'0', '4', '5', '9'}) {
        for (const char* tail : {"00", "49", "99"}) {
          // The lead digit stays at most 5 under an overflow digit (a < 16), at least 1 without.
          std::string prefix = overflowDigit == 1 ? "4" : "1";
          std::string digits = prefix + "234567890123456";
          digits = digits.substr(0, static_cast<std::size_t>(15 - nines)) +
                   std::string(static_cast<std::size_t>(nines), '9');
          if (overflowDigit == 1 && nines == 15) digits = "5" + std::string(14, '9');
          digits += d16;
          digits += tail;
          compare.CheckAround(ScaledTo(FromDigits(overflowDigit, digits)), 200);
        }
      }
    }
  }
  const uint64_t ends[] = {100'000'000'000'000'000,   999'999'999'999'999'499,
                           999'999'999'999'999'500,   999'999'999'999'999'999,
                           1'000'000'000'000'000'000, 1'000'000'000'000'000'500,
                           1'599'999'999'999'999'999};
  for (uint64_t y : ends) compare.CheckAround(ScaledTo(y), 400);
  // The largest value below 16 and 16 itself (which scales once more, to 1.6).
  compare.CheckAround(Extended::FromFields(false, BiasOfOne + 3, ~uint64_t{0}), 400);
  compare.CheckAround(Extended::FromFields(false, BiasOfOne + 4, IntegerBit), 400);
  // Negative values take the same digits.
  compare.CheckAround(-ScaledTo(999'999'999'999'999'500), 400);
  EXPECT_GT(compare.checked(), 100'000);
}

// The exponent's edges: every exponent field with its smallest and largest significand, every
// subnormal of a single bit, and the 64-bit reals around every power of ten.
TEST(RealFormReferenceTest, ExponentEdgesAndSubnormals) {
  Comparison compare;
  for (uint32_t field = 0; field < 0x7FFF; ++field) {
    for (bool sign : {false, true}) {
      const auto f = static_cast<uint16_t>(field);
      if (field == 0) {
        compare.Check(Extended::FromFields(sign, 0, 0));
        compare.Check(Extended::FromFields(sign, 0, IntegerBit - 1));
        continue;
      }
      compare.Check(Extended::FromFields(sign, f, IntegerBit));
      compare.Check(Extended::FromFields(sign, f, ~uint64_t{0}));
    }
  }
  for (int bit = 0; bit < 63; ++bit) compare.Check(Extended::FromFields(false, 0, uint64_t{1} << bit));
  for (int n = -325; n <= 308; ++n) {
    double v = std::pow(10.0, n);
    for (int step = 0; step < 3; ++step) v = std::nextafter(v, 0.0);
    for (int step = 0; step < 7; ++step, v = std::nextafter(v, INFINITY)) {
      if (std::isfinite(v)) compare.Check(v);
    }
  }
  // Specials, pseudo-denormals and pseudo-infinities included.
  compare.Check(Extended::FromFields(false, 0x7FFF, IntegerBit));
  compare.Check(Extended::FromFields(true, 0x7FFF, IntegerBit));
  compare.Check(Extended::FromFields(false, 0x7FFF, IntegerBit | 1));
  compare.Check(Extended::FromFields(true, 0x7FFF, 0));
  compare.Check(Extended::FromFields(false, 0, IntegerBit | 12345));
}

// Every exponent field of the 64-bit reals, both signs, with its smallest and largest
// significands and some between: the first pass of the scaling lands short of 1 for some
// exponents, at 16 or above for others, and the form of a 64-bit real must see both.
TEST(RealFormReferenceTest, EveryExponentOfThe64BitReals) {
  Comparison compare;
  std::mt19937_64 random(64);
  constexpr uint64_t Fraction = (uint64_t{1} << 52) - 1;
  for (uint64_t field = 0; field <= 0x7FF; ++field) {
    for (uint64_t sign : {uint64_t{0}, uint64_t{1} << 63}) {
      for (uint64_t fraction : {uint64_t{0}, uint64_t{1}, Fraction, random() & Fraction,
                                random() & Fraction, random() & Fraction}) {
        compare.Check(Real64FromBits(sign | field << 52 | fraction));
      }
    }
  }
  EXPECT_EQ(compare.checked(), 2 * 2 * 6 * 2048) << "both forms of every value";
}

#if CURVES_LONG_TESTS
constexpr int RandomCount = 20'000'000;
#else
constexpr int RandomCount = 200'000;
#endif

// Random bit patterns: 64-bit reals of every exponent, extended values of every field, and
// values in [1, 16), where the digit work meets all its cases without the scaling loop.
TEST(RealFormReferenceTest, RandomBitPatterns) {
  Comparison compare;
  std::mt19937_64 random(9);
  for (int n = 0; n < RandomCount; ++n) {
    const uint64_t bits = random();
    switch (n % 3) {
      case 0:
        compare.Check(Real64FromBits(bits));  // NaNs and infinities included
        break;
      case 1: {
        const auto field = static_cast<uint16_t>(random() % 0x8000);
        const uint64_t significand = field == 0 ? bits & ~IntegerBit : bits | IntegerBit;
        compare.Check(Extended::FromFields((random() & 1) != 0, field, significand));
        break;
      }
      default:
        compare.Check(Extended::FromFields(false, static_cast<uint16_t>(BiasOfOne + random() % 4),
                                           bits | IntegerBit));
    }
  }
}

}  // namespace
}  // namespace curves
