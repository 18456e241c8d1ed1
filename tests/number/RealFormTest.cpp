#include "number/RealForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "number/RealFormSteps.h"
#include "support/ExtendedPrint.h"

namespace curves {
namespace {

// FormatReal into a buffer with guard bytes on both sides, which must stay untouched.
std::string Formatted(Extended value) {
  char buffer[RealFormWidth + 16];
  std::memset(buffer, '#', sizeof buffer);
  FormatReal(value, buffer + 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(buffer[i], '#') << "wrote before the field";
    EXPECT_EQ(buffer[8 + RealFormWidth + i], '#') << "wrote past 23 characters";
  }
  return std::string(buffer + 8, RealFormWidth);
}

Extended Largest() { return Extended::FromFields(false, 0x7FFE, ~uint64_t{0}); }
Extended SmallestNormal() { return Extended::FromFields(false, 1, uint64_t{1} << 63); }
Extended SmallestSubnormal() { return Extended::FromFields(false, 0, 1); }

TEST(RealFormTest, WorkedExamples) {
  struct Case {
    Extended value;
    const char* text;
  };
  const Case cases[] = {
      {1.0, " 1.00000000000000E+0000"},
      {-2.5, "-2.50000000000000E+0000"},
      {0.0, " 0.00000000000000E+0000"},
      {-0.0, "-0.00000000000000E+0000"},  // the sign bit decides, not the value
      {0.5, " 5.00000000000000E-0001"},
      {100.0, " 1.00000000000000E+0002"},
      {123456.789, " 1.23456789000000E+0005"},
      {-123.456, "-1.23456000000000E+0002"},
      {0.1, " 1.00000000000000E-0001"},
      {1e-10, " 1.00000000000000E-0010"},  // scales to just above 10: overflow digit
      {1.0 / 3.0, " 3.33333333333333E-0001"},
      {Extended(1) / Extended(3), " 3.33333333333333E-0001"},
      {2.0 / 3.0, " 6.66666666666667E-0001"},
      {Extended(2) / Extended(3), " 6.66666666666667E-0001"},
      // D16 = 8 carries through fifteen 9s into the overflow digit.
      {std::nextafter(10.0, 0.0), " 1.00000000000000E+0001"},
      // Scaled mantissa in [10, 16): the first 15 of 16 digits, D15 not rounding D14.
      {12.345678901234567, " 1.23456789012345E+0001"},
      {1.2345678901234568e17, " 1.23456789012345E+0017"},
      // Exactly halfway at D16: rounds up, where ties to even would keep the 2.
      {std::ldexp(1.0, -22), " 2.38418579101563E-0007"},
      {std::numeric_limits<double>::denorm_min(), " 4.94065645841247E-0324"},
      {std::numeric_limits<double>::max(), " 1.79769313486232E+0308"},
      // Either side of the exponents taken from one table entry.
      {-1e99, "-1.00000000000000E+0099"},
      {1e100, " 1.00000000000000E+0100"},
      {1e-99, " 1.00000000000000E-0099"},
      {-1e-100, "-1.00000000000000E-0100"},
      // The ends of the extended range: four exponent digits still suffice.
      {Largest(), " 1.18973149535723E+4932"},
      {-Largest(), "-1.18973149535723E+4932"},
      {SmallestNormal(), " 3.36210314311209E-4932"},
      {SmallestSubnormal(), " 3.64519953188247E-4951"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Formatted(c.value), c.text) << ::testing::PrintToString(c.value);
  }
}

TEST(RealFormTest, SpecialValuesAreRightAligned) {
  const std::string infinityPad(19, ' ');
  const std::string nanPad(20, ' ');
  struct Case {
    Extended value;
    std::string text;
  };
  const Case cases[] = {
      {Extended::FromFields(false, 0x7FFF, uint64_t{1} << 63), infinityPad + "+Inf"},
      {Extended::FromFields(true, 0x7FFF, uint64_t{1} << 63), infinityPad + "-Inf"},
      {Extended::FromFields(false, 0x7FFF, uint64_t{3} << 62), nanPad + "Nan"},
      {Extended::FromFields(true, 0x7FFF, uint64_t{3} << 62), nanPad + "Nan"},  // sign ignored
      {Extended::FromFields(false, 0x7FFF, (uint64_t{1} << 63) | 1), nanPad + "Nan"},  // signalling
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Formatted(c.value), c.text) << ::testing::PrintToString(c.value);
  }
}

// Random finite values of both formats, all exponents: the text has its fixed layout.
TEST(RealFormTest, EveryFiniteValueHasTheFixedLayout) {
  std::mt19937_64 random(20240601);
  for (int n = 0; n < 40000; ++n) {
    Extended value;
    if (n % 2 == 0) {
      double real64 = Real64FromBits(random());
      if (!std::isfinite(real64)) continue;
      value = real64;
    } else {
      uint16_t field = static_cast<uint16_t>(random() % 0x7FFF);  // 0 .. 0x7FFE
      uint64_t significand = random();
      significand = field == 0 ? significand & ~(uint64_t{1} << 63) : significand | uint64_t{1} << 63;
      value = Extended::FromFields((random() & 1) != 0, field, significand);
    }
    const std::string text = Formatted(value);
    bool ok = text[0] == (value.SignBit() ? '-' : ' ') && text[2] == '.' && text[17] == 'E' &&
              (text[18] == '+' || text[18] == '-');
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (i != 2 && i != 17 && i != 18) ok = ok && text[i] >= '0' && text[i] <= '9';
    }
    ok = ok && (text[1] != '0') == !value.IsZero();
    const int exponent = std::stoi(text.substr(18));
    ok = ok && exponent >= -4951 && exponent <= 4932;
    ASSERT_TRUE(ok) << text << " for " << ::testing::PrintToString(value);
  }
}

#if defined(__SSE2__)
// The vector digit step against the text of each number, at the ends of every lane split
// (4-digit groups, pairs, digits) and on random pairs.
TEST(RealFormTest, SixteenDigitsAreBothNumbersInOrder) {
  std::vector<uint32_t> values = {0,          1,          9,         10,         99,
                                  100,        9'999,      10'000,    10'001,     99'999,
                                  999'999,    1'000'000,  9'999'999, 10'000'000, 12'345'678,
                                  90'099'009, 99'990'000, 99'999'999};
  std::mt19937 random(20261220);
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<uint32_t>(random() % 100'000'000));
  int reported = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const uint32_t high = values[i];
    const uint32_t low = values[values.size() - 1 - i];
    char expected[17];
    std::snprintf(expected, sizeof expected, "%08u%08u", high, low);
    char got[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(got), realform::SixteenDigits(high, low));
    if (std::string(got, 16) != expected && reported++ < 5) {
      ADD_FAILURE() << expected << " came out as " << std::string(got, 16);
    }
  }
  EXPECT_EQ(reported, 0);
}
#endif

TEST(RealFormTest, DecimalExponentEstimateIsTheFloorOverItsWholeDomain) {
  EXPECT_EQ(DecimalExponentEstimate(-1), -1);
  EXPECT_EQ(DecimalExponentEstimate(-34), -11);
  EXPECT_EQ(DecimalExponentEstimate(16), 4);
  EXPECT_EQ(DecimalExponentEstimate(HighestBinaryExponent), 4931);
  EXPECT_EQ(DecimalExponentEstimate(LowestBinaryExponent), -4951);
  for (int32_t e = LowestBinaryExponent; e <= HighestBinaryExponent; ++e) {
    // e * 19728 and the division by 2^16 are exact in a 64-bit real.
    const double floor = std::floor(static_cast<double>(e) * 19728.0 / 65536.0);
    ASSERT_EQ(DecimalExponentEstimate(e), static_cast<int32_t>(floor)) << e;
    // The scaling loop stops exactly when the estimate is 0.
    ASSERT_EQ(DecimalExponentEstimate(e) == 0, e >= 0 && e <= 3) << e;
  }
}

}  // namespace
}  // namespace curves
