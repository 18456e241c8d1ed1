// FormatReal against an oracle that takes the same steps in MPFR: every product and quotient
// rounded to 64 bits over the extended exponent range with subnormals, powers of ten computed
// afresh and rounded once, then the digits read off the integer arithmetically. The scaling
// is emulated bit for bit, so the comparison is exact, ties included.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "number/RealForm.h"
#include "support/ExtendedPrint.h"
#include "support/MismatchLog.h"
#include "support/MpfrOracle.h"

namespace curves {
namespace {

#if CURVES_HAVE_MPFR

class StepOracle {
 public:
  StepOracle() {
    for (int n = 0; n < 32; ++n) testing::SetPowerOfTen(units_[n], static_cast<unsigned long>(n));
    for (int v = 1; v < 16; ++v) {
      testing::SetPowerOfTen(thirtyTwos_[v], static_cast<unsigned long>(32 * v));
    }
    for (int w = 1; w < 10; ++w) {
      testing::SetPowerOfTen(fiveTwelves_[w], static_cast<unsigned long>(512 * w));
    }
  }

  // The integer nearest to |x| * 10^(17 - k) as the steps compute it, and k.
  int64_t Scaled(Extended x, int32_t* k) {
    testing::SetFromExtended(a_, x.Abs());
    *k = 0;
    while (!mpfr_zero_p(a_.get())) {
      // Binary exponent from the value; below the normal range the field 0 means -16383.
      long e = mpfr_get_exp(a_.get()) - 1;
      if (e < -16383) e = -16383;
      const long h = static_cast<long>(std::floor(static_cast<double>(e) * 19728.0 / 65536.0));
      if (h == 0) break;
      *k += static_cast<int32_t>(h);
      Scale(-h);
    }
    testing::Finish(y_, mpfr_mul_ui(y_, a_, 100000000000000000ul, MPFR_RNDN));
    mpfr_rint(y_, y_, MPFR_RNDN);  // ties to even
    return static_cast<int64_t>(mpfr_get_sj(y_, MPFR_RNDN));
  }

  // The 23 characters, from the integer's digits: half up at D16, and a 19-digit integer
  // keeps the first 15 digits of its rounding to 16.
  std::string Text(Extended x) {
    int32_t k = 0;
    const int64_t y = Scaled(x, &k);
    int64_t shown;
    int32_t exponent = k;
    if (y >= 1'000'000'000'000'000'000) {
      shown = (y + 500) / 10'000;
      exponent = k + 1;
    } else {
      shown = (y + 500) / 1'000;
      if (shown == 1'000'000'000'000'000) {  // carried into a 16th digit
        shown /= 10;
        exponent = k + 1;
      }
    }
    char digits[32];
    std::snprintf(digits, sizeof digits, "%015lld", static_cast<long long>(shown));
    char text[64];
    std::snprintf(text, sizeof text, "%c%c.%sE%c%04d", x.SignBit() ? '-' : ' ', digits[0],
                  digits + 1, exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return text;
  }

 private:
  void Apply(testing::MpNumber& power, bool divide) {
    testing::Finish(a_, divide ? mpfr_div(a_, a_, power, MPFR_RNDN)
                               : mpfr_mul(a_, a_, power, MPFR_RNDN));
  }
  void Scale(long exponent) {
    const bool divide = exponent < 0;
    const long n = divide ? -exponent : exponent;
    Apply(units_[n % 32], divide);
    if ((n / 32) % 16 != 0) Apply(thirtyTwos_[(n / 32) % 16], divide);
    if (n / 512 != 0) Apply(fiveTwelves_[n / 512], divide);
  }

  // Declared first: the extended range holds from before the first power to after the last.
  testing::MpfrRange range_{testing::ExtendedFormat};
  testing::MpNumber a_, y_;
  testing::MpNumber units_[32];
  testing::MpNumber thirtyTwos_[16];   // [0] unused
  testing::MpNumber fiveTwelves_[10];  // [0] unused
};

std::string Formatted(Extended value) {
  char text[RealFormWidth];
  FormatReal(value, text);
  return std::string(text, RealFormWidth);
}

class OracleComparison {
 public:
  void Check(Extended value) {
    const std::string expected = oracle_.Text(value);
    const std::string actual = Formatted(value);
    log_.Check(actual == expected, [&] {
      return ::testing::PrintToString(value) + "\n  written " + actual + "\n  oracle  " + expected;
    });
  }
  int checked() const { return log_.Compared(); }

 private:
  StepOracle oracle_;
  testing::MismatchLog log_;
};

#if CURVES_LONG_TESTS
constexpr int RandomCount = 5'000'000;
#else
constexpr int RandomCount = 100'000;
#endif

// The oracle first reproduces the integers of the three worked traces.
TEST(RealFormOracleTest, OracleFollowsTheWorkedTraces) {
  StepOracle oracle;
  int32_t k = 99;
  EXPECT_EQ(oracle.Scaled(12.345678901234567, &k), 1234567890123456735);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(oracle.Scaled(1e-10, &k), 1000000000000000036);
  EXPECT_EQ(k, -11);
  EXPECT_EQ(oracle.Scaled(std::nextafter(10.0, 0.0), &k), 999999999999999822);
  EXPECT_EQ(k, 0);
}

TEST(RealFormOracleTest, RandomReal64Values) {
  OracleComparison compare;
  std::mt19937_64 random(7);
  while (compare.checked() < RandomCount) {
    const double value = Real64FromBits(random());
    if (std::isfinite(value)) compare.Check(value);
  }
}

TEST(RealFormOracleTest, RandomExtendedValues) {
  OracleComparison compare;
  std::mt19937_64 random(11);
  for (int n = 0; n < RandomCount; ++n) {
    const uint16_t field = static_cast<uint16_t>(random() % 0x7FFF);  // 0 .. 0x7FFE
    uint64_t significand = random();
    significand = field == 0 ? significand & ~(uint64_t{1} << 63) : significand | uint64_t{1} << 63;
    compare.Check(Extended::FromFields((random() & 1) != 0, field, significand));
  }
}

// Where the digits carry and the loop's estimate changes: the 64-bit reals around every power
// of ten, every power of two of the extended format and the value just below it, and short
// binary fractions, whose scaled values land on exact halves at D16 and on integer ties.
TEST(RealFormOracleTest, PowersAndShortFractions) {
  OracleComparison compare;
  for (int n = -325; n <= 308; ++n) {
    double v = std::pow(10.0, n);
    for (int step = 0; step < 3; ++step) v = std::nextafter(v, 0.0);
    for (int step = 0; step < 7; ++step, v = std::nextafter(v, INFINITY)) {
      if (std::isfinite(v)) compare.Check(v);
    }
  }
  for (uint16_t field = 1; field < 0x7FFF; ++field) {
    compare.Check(Extended::FromFields(false, field, uint64_t{1} << 63));
    compare.Check(Extended::FromFields(false, field, ~uint64_t{0}));
  }
  for (int bit = 0; bit < 63; ++bit) {
    compare.Check(Extended::FromFields(false, 0, uint64_t{1} << bit));
  }
  for (int m = 1; m < 4096; m += 2) {
    for (int e = -80; e <= 80; e += 3) compare.Check(std::ldexp(static_cast<double>(m), e));
  }
}

#else

TEST(RealFormOracleTest, OracleFollowsTheWorkedTraces) { GTEST_SKIP() << testing::MpfrMissing; }
TEST(RealFormOracleTest, RandomReal64Values) { GTEST_SKIP() << testing::MpfrMissing; }
TEST(RealFormOracleTest, RandomExtendedValues) { GTEST_SKIP() << testing::MpfrMissing; }
TEST(RealFormOracleTest, PowersAndShortFractions) { GTEST_SKIP() << testing::MpfrMissing; }

#endif

}  // namespace
}  // namespace curves
