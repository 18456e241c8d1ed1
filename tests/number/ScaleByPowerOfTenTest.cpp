#include "number/ScaleByPowerOfTen.h"

#include <gtest/gtest.h>

#include <random>

#include "number/PowerTables.h"
#include "runtime/Errors.h"
#include "support/ExtendedBits.h"
#include "support/ExtendedPrint.h"
#include "support/MismatchLog.h"
#include "support/MpfrOracle.h"

namespace curves {
namespace {

using testing::Bits;

#define EXPECT_SAME_BITS(expected, actual) \
  EXPECT_PRED2([](Extended a, Extended b) { return a.SameBits(b); }, expected, actual)

// The short scales load P(0)..P(22) as 64-bit reals; widened they must be the T0 entries.
TEST(PowerTables, ExactPowersAsReal64WidenToTheFirstTable) {
  for (int n = 0; n < 23; ++n) {
    EXPECT_SAME_BITS(powers::PowerValue(powers::T0[n]), Extended(powers::ExactPowersAsReal64[n]))
        << "P(" << n << ")";
  }
}

// The inline short scale against the full step, for both signs of the exponent and with
// operands whose every product and quotient rounds.
TEST(ScaleByPowerOfTen, ShortScaleInlineIsTheSameStep) {
  std::mt19937_64 random(7);
  for (int32_t e = -31; e <= 31; ++e) {
    if (e == 0) continue;
    for (int trial = 0; trial < 200; ++trial) {
      Extended m = Bits(false, static_cast<uint16_t>(0x3FF0 + random() % 32),
                        random() | 0x8000000000000000u);
      EXPECT_SAME_BITS(ScaleByPowerOfTen(m, e), powers::ScaleWithinFirstTable(m, e)) << e;
    }
  }
}

#ifdef CURVES_HAVE_MPFR

// Every table entry against 10^n computed as an exact integer and rounded once to 64 bits.
TEST(PowerTables, EveryEntryIsTheNearestExtendedPowerOfTen) {
  struct Table {
    const powers::PowerFields* entries;
    int count;
    unsigned long first;
    unsigned long step;
  };
  const Table tables[] = {{powers::T0, 32, 0, 1}, {powers::T1, 15, 32, 32}, {powers::T2, 9, 512, 512}};
  testing::MpNumber exact;
  for (const Table& t : tables) {
    for (int k = 0; k < t.count; ++k) {
      unsigned long n = t.first + t.step * static_cast<unsigned long>(k);
      testing::SetPowerOfTen(exact.get(), n);
      EXPECT_SAME_BITS(testing::ToExtended(exact.get()), powers::PowerValue(t.entries[k]))
          << "P(" << n << ")";
    }
  }
}

// The three steps, each rounded to 64 bits in their fixed order, against MPFR doing the same
// with powers of its own. m has a full 64-bit significand so that every step rounds; |e| stays
// where no intermediate leaves the normal range.
TEST(ScaleByPowerOfTen, MatchesThreeRoundedStepsOnRandomOperands) {
#ifdef CURVES_LONG_TESTS
  constexpr int Trials = 2000000;
#else
  constexpr int Trials = 20000;
#endif
  std::mt19937_64 random(20261220);
  std::uniform_int_distribution<int32_t> exponents(-4900, 4900);
  testing::MpNumber m;
  testing::MismatchLog log;
  for (int trial = 0; trial < Trials && !log.Full(); ++trial) {
    Extended value = Bits(false, 0x3FFF, random() | 0x8000000000000000u);  // [1, 2)
    int32_t e = exponents(random);
    testing::SetFromExtended(m.get(), value);
    testing::ScaleInThreeSteps(m.get(), e);
    Extended expected = e == 0 ? value : testing::ToExtended(m.get());
    Extended actual = ScaleByPowerOfTen(value, e);
    log.Check(actual.SameBits(expected), [&] {
      return "e = " + std::to_string(e) + ": " + ::testing::PrintToString(actual) + " expected " +
             ::testing::PrintToString(expected);
    });
  }
}

#else
TEST(PowerTables, EveryEntryIsTheNearestExtendedPowerOfTen) {
  GTEST_SKIP() << testing::MpfrMissing;
}
TEST(ScaleByPowerOfTen, MatchesThreeRoundedStepsOnRandomOperands) {
  GTEST_SKIP() << testing::MpfrMissing;
}
#endif

TEST(ScaleByPowerOfTen, ZeroExponentReturnsTheOperandUnchanged) {
  const Extended operands[] = {Bits(true, 0, 0), Bits(false, 0x7FFF, 0xC000000000000000u),
                               Bits(false, 0, 1), Bits(false, 0x4000, 0xFFFFFFFFFFFFFFFFu)};
  for (Extended m : operands) EXPECT_SAME_BITS(m, ScaleByPowerOfTen(m, 0));
}

TEST(ScaleByPowerOfTen, LimitsGiveInfinityOrZeroWhateverTheMantissa) {
  const Extended plusInf = Bits(false, 0x7FFF, 0x8000000000000000u);
  const Extended plusZero = Bits(false, 0, 0);
  const Extended mantissas[] = {Extended(0), Bits(true, 0, 0), Extended(1), Extended(-7)};
  for (Extended m : mantissas) {
    EXPECT_SAME_BITS(plusInf, ScaleByPowerOfTen(m, 5120));
    EXPECT_SAME_BITS(plusInf, ScaleByPowerOfTen(m, INT32_MAX));
    EXPECT_SAME_BITS(plusZero, ScaleByPowerOfTen(m, -5120));
    EXPECT_SAME_BITS(plusZero, ScaleByPowerOfTen(m, INT32_MIN));
  }
  // Just inside the limits the tables are used: 0 stays a zero of its sign, 1 underflows to
  // zero without a fault, and a product beyond the extended range overflows.
  EXPECT_SAME_BITS(Bits(true, 0, 0), ScaleByPowerOfTen(Bits(true, 0, 0), 5119));
  EXPECT_SAME_BITS(plusZero, ScaleByPowerOfTen(Extended(1), -5119));
  EXPECT_THROW(ScaleByPowerOfTen(Extended(1), 5119), EOverflow);
}

TEST(ScaleByPowerOfTen, EdgesOfTheExtendedRange) {
  // 10^4932 is below the largest extended (about 1.19e4932); 10^4933 is beyond it.
  EXPECT_TRUE(ScaleByPowerOfTen(Extended(1), 4932).IsFinite());
  EXPECT_THROW(ScaleByPowerOfTen(Extended(1), 4933), EOverflow);
  // 10^-4940 is subnormal (the smallest normal is about 3.36e-4932), 10^-4960 is below the
  // smallest subnormal (about 3.65e-4951): both without a fault.
  Extended subnormal = ScaleByPowerOfTen(Extended(1), -4940);
  EXPECT_EQ(subnormal.BiasedExponent(), 0);
  EXPECT_NE(subnormal.Significand(), 0u);
  EXPECT_TRUE(ScaleByPowerOfTen(Extended(1), -4960).IsZero());
}

TEST(ScaleByPowerOfTen, ExactPowersGiveExactProducts) {
  // Up to 10^27 the powers are exact; so are these products and quotients.
  const Extended tenTo27 = Extended::FromInt64(1000000000000000000) * Extended(1000000000);
  EXPECT_SAME_BITS(tenTo27, ScaleByPowerOfTen(Extended(1), 27));
  EXPECT_SAME_BITS(Extended(123456.0), ScaleByPowerOfTen(Extended(123456000), -3));
  EXPECT_SAME_BITS(Extended(-250.0), ScaleByPowerOfTen(Extended(-25), 1));
}

#if CURVES_ASSERTIONS
// The inline short scale takes the first table's step alone: |e| from 1 to 31.
TEST(ScaleByPowerOfTen, ShortScaleOutsideTheFirstTableIsRefused) {
  for (int32_t e : {32, -32, 0}) {
    EXPECT_DEATH(powers::ScaleWithinFirstTable(Extended(1), e), "n > 0 && n < 32") << e;
  }
}
#endif

}  // namespace
}  // namespace curves
