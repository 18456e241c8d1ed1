// The software extended real where its steps are longest: a product whose exact value lies at
// or just beside half the smallest subnormal is shifted right by more than 64 bits before it
// is rounded, and only the sticky bits of that shift tell "just above half" (up to the
// smallest subnormal) from "exactly half" (down to zero, the even neighbour). And the
// patterns of the top exponent field: only the integer bit alone is an infinity, every other
// (the pseudo-infinity with no bit set among them) is not a number. On x86 the unit is asked
// too, so the expected values are its own.

#include "runtime/ExtendedSoft.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "support/X87Unit.h"

namespace curves {
namespace {

using Soft = SoftBackend;
using Raw = SoftExtendedRaw;

constexpr uint64_t IntegerBit = uint64_t{1} << 63;

std::string Hex(uint16_t signExponent, uint64_t significand) {
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, signExponent, significand);
  return text;
}

struct ProductCase {
  const char* what;
  uint16_t ea;
  uint64_t sa;
  uint16_t eb;
  uint64_t sb;
  uint16_t expectedExponent;  // sign and exponent field of the product
  uint64_t expectedSignificand;
};

// With exponent fields ea + eb = 16320 a product of significands S lies at S * 2^-16572, so
// S = 2^126 is half the smallest subnormal (2^-16445); one less in the sum halves it.
TEST(ExtendedSoftEdgeTest, ProductsBesideHalfTheSmallestSubnormal) {
  const ProductCase cases[] = {
      // (2^63 + 2^31)(2^64 - 2^32 + 1) = 2^127 + 2^31: half, and one bit 96 places below it.
      {"just above half", 1, IntegerBit | (uint64_t{1} << 31), 16318, 0xFFFFFFFF00000001, 0x0000,
       1},
      {"just above half, negative", 0x8001, IntegerBit | (uint64_t{1} << 31), 16318,
       0xFFFFFFFF00000001, 0x8000, 1},
      {"just above half, the factors swapped", 16318, 0xFFFFFFFF00000001, 1,
       IntegerBit | (uint64_t{1} << 31), 0x0000, 1},
      {"exactly half: ties to even, to zero", 1, IntegerBit, 16319, IntegerBit, 0x0000, 0},
      {"exactly half, negative: to -0", 1, IntegerBit, 0x8000 | 16319, IntegerBit, 0x8000, 0},
      // (2^64 - 1)^2 = 2^128 - 2^65 + 1, at 2^-16574: just below half.
      {"just below half", 1, ~uint64_t{0}, 16317, ~uint64_t{0}, 0x0000, 0},
      // The same at 2^-16573: just below one unit, to one unit.
      {"just below one unit", 1, ~uint64_t{0}, 16318, ~uint64_t{0}, 0x0000, 1},
      // The same above, one place higher: just above the smallest subnormal itself.
      {"just above the smallest subnormal", 1, IntegerBit | (uint64_t{1} << 31), 16319,
       0xFFFFFFFF00000001, 0x0000, 1},
      // 3 * 2^125 at 2^-16571: one and a half units, a tie, to the even 2.
      {"one and a half units", 1, IntegerBit, 16320, 0xC000000000000000, 0x0000, 2},
      // 3 * 2^125 - 2^63: below one and a half units only by a bit far down, to 1.
      {"just below one and a half units", 1, 0xBFFFFFFFFFFFFFFF, 16320, IntegerBit, 0x0000, 1},
      // 5 * 2^124 at 2^-16570: two and a half units, a tie, to the even 2; and the same with a
      // bit 88 places further down, shifted by fewer than 64 places: up to 3.
      {"two and a half units", 1, 0xA000000000000000, 16321, IntegerBit, 0x0000, 2},
      {"just above two and a half units", 1, 0xAFCE12A912C1CC5A, 16320, 0xE8FC463D3F2527AC, 0x0000,
       3},
      // Just below half of that place again, from twice as far.
      {"a quarter unit and a little", 1, IntegerBit | (uint64_t{1} << 31), 16317,
       0xFFFFFFFF00000001, 0x0000, 0},
  };
  for (const ProductCase& c : cases) {
    const Raw a = Soft::FromFields(c.ea, c.sa), b = Soft::FromFields(c.eb, c.sb);
    const Raw product = Soft::Mul(a, b);
    EXPECT_EQ(Hex(product.signExponent, product.significand),
              Hex(c.expectedExponent, c.expectedSignificand))
        << c.what;
#if CURVES_TEST_X87
    X87Backend::InitUnit();
    const long double unit =
        X87Backend::Mul(X87Backend::FromFields(c.ea, c.sa), X87Backend::FromFields(c.eb, c.sb));
    EXPECT_EQ(Hex(X87Backend::SignAndExponent(unit), X87Backend::Significand(unit)),
              Hex(c.expectedExponent, c.expectedSignificand))
        << c.what << ", on the x87 unit";
#endif
  }
}

TEST(ExtendedSoftEdgeTest, PatternsOfTheTopExponentField) {
  struct Case {
    uint64_t significand;
    bool infinity;
  };
  const Case cases[] = {
      {IntegerBit, true},                         // infinity
      {0, false},                                 // pseudo-infinity
      {uint64_t{1} << 62, false},                 // pseudo-NaN, quiet bit alone
      {1, false},                                 // pseudo-NaN, lowest bit alone
      {IntegerBit | 1, false},                    // signalling NaN
      {IntegerBit | (uint64_t{1} << 62), false},  // quiet NaN
      {~uint64_t{0}, false},
      {~IntegerBit, false},
  };
  for (const Case& c : cases) {
    for (uint16_t sign : {uint16_t{0}, uint16_t{0x8000}}) {
      const Raw a = Soft::FromFields(static_cast<uint16_t>(sign | 0x7FFF), c.significand);
      const std::string name = Hex(a.signExponent, a.significand);
      EXPECT_EQ(Soft::IsInf(a), c.infinity) << name;
      EXPECT_EQ(Soft::IsNaN(a), !c.infinity) << name;
      EXPECT_FALSE(Soft::IsFinite(a)) << name;
      EXPECT_FALSE(Soft::IsZero(a)) << name;
      const double stored = Soft::ToReal64(a);
      EXPECT_EQ(std::isinf(stored), c.infinity) << name;
      EXPECT_EQ(std::isnan(stored), !c.infinity) << name;
#if CURVES_TEST_X87
      const long double unit = X87Backend::FromFields(a.signExponent, a.significand);
      EXPECT_EQ(X87Backend::IsInf(unit), c.infinity) << name << ", on the x87 unit";
      EXPECT_EQ(X87Backend::IsNaN(unit), !c.infinity) << name << ", on the x87 unit";
#endif
    }
  }
}

}  // namespace
}  // namespace curves
