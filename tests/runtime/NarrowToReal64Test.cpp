/*
 * Checks NarrowToReal64, which rounds an extended real to a 64-bit one and raises an overflow when
 * the result is out of range. A table covers the chosen boundaries and ties, and one test follows
 * a computed difference through both of its roundings. Where MPFR is available, a seeded sweep
 * draws values with RandomValue, gets the expected result from OracleNarrow and compares overflow
 * and bits; without it that test is skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>

#include "support/ExtendedOutcome.h"
#include "RandomExtended.h"
#include "runtime/Errors.h"
#include "runtime/NumericEnvironment.h"
#include "support/ExtendedPrint.h"
#include "support/MpfrOracle.h"

namespace curves {
namespace {

using testing::IntegerBit;
using testing::SpecialExponent;

using testing::Bits;

using testing::PowerOfTwo;

// 2^1024 - 2^970 is the midpoint between the largest 64-bit real and 2^1024: 53 ones and a one
// below them, in the 64-bit significand 0xFFFFFFFFFFFFFC00.
const Extended OverflowThreshold = Bits(false, PowerOfTwo(1023), 0xFFFFFFFFFFFFFC00);
// One unit below the midpoint: the low 11 bits that get dropped are 0x3FF, less than half of
// 0x800, so the value rounds down to DBL_MAX.
const Extended JustBelowThreshold = Bits(false, PowerOfTwo(1023), 0xFFFFFFFFFFFFFBFF);

struct NarrowCase {
  const char* what;
  Extended value;
  bool overflows;
  double result;  // when it does not overflow
};

TEST(NarrowToReal64Test, RangeEndsInfinitiesAndSubnormals) {
  // Bit k of the significand weighs 2^(k-63) times the leading bit, so 1u << 10 after a leading 1
  // stands for 2^-53, half the last place of a 64-bit real. With 3u << 10 the value is 1.5 last
  // places above 1, and the tie goes to 2 of them, the even choice: 1 + 2^-51.
  const NarrowCase cases[] = {
      {"2^1024 - 2^970", OverflowThreshold, true, 0},
      {"-(2^1024 - 2^970)", -OverflowThreshold, true, 0},
      {"just below 2^1024 - 2^970: the largest 64-bit real", JustBelowThreshold, false, DBL_MAX},
      {"its negative", -JustBelowThreshold, false, -DBL_MAX},
      {"the largest 64-bit real itself", Extended(DBL_MAX), false, DBL_MAX},
      {"2^1024", Bits(false, PowerOfTwo(1024), IntegerBit), true, 0},
      {"the extended real nearest 10^309", Bits(false, 0x4401, 0xB201833B35D63F73), true, 0},
      {"the largest extended real", Bits(true, testing::MaxFiniteExponent, ~uint64_t{0}), true, 0},
      {"+inf passes", Bits(false, SpecialExponent, IntegerBit), false, INFINITY},
      {"-inf passes", Bits(true, SpecialExponent, IntegerBit), false, -INFINITY},
      {"the extended real nearest 10^-310: subnormal", Bits(false, 0x3BF9, 0x93445B8731587EA3),
       false, 1e-310},
      {"the extended real nearest 10^-400: zero", Bits(false, 0x3ACE, 0x95FE7E07C91EFAFA), false,
       0.0},
      {"its negative: -0", Bits(true, 0x3ACE, 0x95FE7E07C91EFAFA), false, -0.0},
      {"2^-1075, half the smallest subnormal: the tie goes to 0",
       Bits(false, PowerOfTwo(-1075), IntegerBit), false, 0.0},
      {"just above 2^-1075: the smallest subnormal", Bits(false, PowerOfTwo(-1075), IntegerBit | 1),
       false, DBL_TRUE_MIN},
      {"3 * 2^-1075: the tie goes to the even 2^-1073",
       Bits(false, PowerOfTwo(-1074), 0xC000000000000000), false, 2 * DBL_TRUE_MIN},
      {"2^-1022 - 2^-1075: the tie goes up to the smallest normal",
       Bits(false, PowerOfTwo(-1023), 0xFFFFFFFFFFFFF800), false, DBL_MIN},
      {"an extended subnormal: zero", Bits(false, 0, 0x7FFFFFFFFFFFFFFF), false, 0.0},
      {"1 + 2^-53: the tie goes to 1", Bits(false, PowerOfTwo(0), IntegerBit | 1u << 10), false,
       1.0},
      {"1 + 3 * 2^-53: the tie goes to 1 + 2^-51",
       Bits(false, PowerOfTwo(0), IntegerBit | 3u << 10), false, 1.0 + 0x1p-51},
  };
  for (const NarrowCase& c : cases) {
    const auto outcome = testing::Run([&] { return NarrowToReal64(testing::Opaque(c.value)); });
    const bool overflowed = outcome.fault == testing::Fault::Overflow;
    const double got = outcome.value;
    if (overflowed) {
      EXPECT_NE(outcome.address, nullptr) << c.what;
    }
    EXPECT_EQ(overflowed, c.overflows) << c.what;
    if (!c.overflows) {
      // Compared as bits, so that -0 and 0 count as different.
      EXPECT_EQ(BitsOf(got), BitsOf(c.result)) << c.what << ": got " << got;
    }
  }
}

// The difference of the 64-bit values 1 and -(2^-53 + 2^-105) rounds twice: to 1 + 2^-53 in the
// subtraction, then to 1 at the store. One rounding to 53 bits would give 1 + 2^-52.
TEST(NarrowToReal64Test, AComputedValueIsRoundedTwice) {
  Extended difference = testing::Opaque(1.0) - testing::Opaque(-(0x1p-53 + 0x1p-105));
  EXPECT_TRUE(difference.SameBits(Bits(false, PowerOfTwo(0), IntegerBit | 1u << 10)))
      << ::testing::PrintToString(difference);
  EXPECT_EQ(BitsOf(NarrowToReal64(difference)), BitsOf(1.0));
}

#ifdef CURVES_HAVE_MPFR

using testing::MpfrRange;
using testing::MpNumber;

struct Narrowed {
  bool overflows;
  double value;
};

// The 64-bit real nearest `value`, rounded once from its exact value, with gradual underflow.
Narrowed OracleNarrow(Extended value) {
  // 64 bits hold the extended significand exactly, so the only rounding at this point is the one
  // to 53 bits.
  MpNumber exact(64), rounded(53);
  // Tells which way that rounding went. A subnormal keeps fewer than 53 bits and is rounded again
  // in Finish, which needs this to tell a true tie from one the first rounding made.
  int ternary;
  {
    MpfrRange range(testing::ExtendedFormat);
    testing::SetFromExtended(exact, value);
    ternary = mpfr_set(rounded, exact, MPFR_RNDN);
  }
  MpfrRange range(testing::Real64Format);
  // MPFR's flags are sticky; an overflow left from earlier would be reported for this value.
  mpfr_clear_flags();
  testing::Finish(rounded, ternary);
  return {mpfr_overflow_p() != 0, mpfr_get_d(rounded, MPFR_RNDN)};
}

// A midpoint between two neighbouring 64-bit reals, normal or subnormal, or one of its
// extended neighbours.
Extended NearMidpoint(testing::RandomExtended& random) {
  Extended base = random.WithExponent(random.Between(PowerOfTwo(-1075), PowerOfTwo(1023)));
  // The 64-bit real keeps 53 bits down to 2^-1022 and fewer below, to its last bit at 2^-1074.
  int e = base.BiasedExponent() - testing::ExponentOfOne;
  // The significand's last bit weighs 2^(e-63), and the last bit kept weighs 2^-1074 or more. That
  // drops 11 bits for normal results and -1011 - e below them: 19 at e = -1030, all 64 at e =
  // -1075.
  int dropped = std::max(11, -1011 - e);
  // Shifting a 64-bit value by 64 is undefined, so the full mask is written out.
  uint64_t below = dropped == 64 ? ~uint64_t{0} : (uint64_t{1} << dropped) - 1;
  // Clears the dropped bits, then sets the highest of them, which is worth exactly half of the
  // last bit kept.
  uint64_t midpoint = (base.Significand() & ~below) | (uint64_t{1} << (dropped - 1));
  midpoint += static_cast<uint64_t>(random.Between(-1, 1));
  return testing::RandomExtended::Make(base.SignBit(), base.BiasedExponent(), midpoint);
}

std::string Show(const Narrowed& n) {
  if (n.overflows) return "EOverflow";
  std::ostringstream text;
  text << std::hex << std::uppercase << BitsOf(n.value) << " (" << n.value << ")";
  return text.str();
}

// A random value over the 64-bit range, its subnormals, the overflow boundary, midpoints between
// 64-bit reals, widened 64-bit reals or the whole extended range.
Extended RandomValue(testing::RandomExtended& random) {
  switch (random.Between(0, 5)) {
    case 0:
      return random.WithExponent(random.Between(PowerOfTwo(-1022), PowerOfTwo(1023)));
    case 1:
      // Starts below 2^-1075, so some values must round to zero.
      return random.WithExponent(random.Between(PowerOfTwo(-1077), PowerOfTwo(-1022)));
    case 2:
      return NearMidpoint(random);
    case 3: {  // around 2^1024 - 2^970
      // 1023 is the largest step that fits: it gives all ones, and one more would wrap to 0.
      // Negative steps rely on unsigned wraparound to subtract.
      uint64_t s = 0xFFFFFFFFFFFFFC00 + static_cast<uint64_t>(random.Between(-4096, 1023));
      return Bits(random.Coin(), PowerOfTwo(1023), s);
    }
    case 4:
      return random.FromReal64();
    default:
      return random.Any();
  }
}

TEST(NarrowToReal64Test, AgreesWithTheOracleBitForBit) {
  // Fixed, so a mismatch comes back on the next run; the failure text names it.
  const uint64_t seed = 0x5EED'0064;
  testing::RandomExtended random(seed);
  testing::MismatchLog log;
  for (int i = 0; i < testing::RandomCases; ++i) {
    Extended value = RandomValue(random);
    Narrowed expected = OracleNarrow(value);
    const auto outcome = testing::Run([&] { return NarrowToReal64(value); });
    const Narrowed got{outcome.fault == testing::Fault::Overflow, outcome.value};
    // After an overflow there is no result to compare, so agreeing on the overflow is enough.
    bool agrees = got.overflows == expected.overflows &&
                  (got.overflows || BitsOf(got.value) == BitsOf(expected.value));
    log.Check(agrees, [&] {
      return ::testing::PrintToString(value) + ": got " + Show(got) + ", expected " +
             Show(expected);
    });
  }
  log.ExpectNone("seed " + std::to_string(seed));
}

#else

// Keeps the test's name in builds without MPFR, where it shows as skipped instead of vanishing.
TEST(NarrowToReal64Test, AgreesWithTheOracleBitForBit) { GTEST_SKIP() << testing::MpfrMissing; }

#endif  // CURVES_HAVE_MPFR

}  // namespace
}  // namespace curves
