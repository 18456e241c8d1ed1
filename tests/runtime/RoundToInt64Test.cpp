/*
 * Checks RoundToInt64 in two ways: a fixed table of edge values, and a random sweep compared with
 * MPFR. Both go through Run, which turns a raised error into a fault kind beside a zero value, so
 * the tests compare the fault and the integer together. The sweep takes its operands from
 * RandomValue and tallies disagreements in a MismatchLog. Without MPFR the table still runs and
 * the sweep is skipped.
 */
#include <gtest/gtest.h>

#include <cstdint>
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

// In [2^62, 2^63) the extended reals are spaced by 1/2, so 2^63 - 1/2 is the largest of them
// below 2^63; in [2^63, 2^64) they are the integers.
const Extended Two63 = Bits(false, PowerOfTwo(63), IntegerBit);
// At exponent 62 a significand s stands for s/2: ~0 is 2^64 - 1 and gives 2^63 - 1/2, ~1 gives
// 2^63 - 1, and ~2 gives 2^63 - 3/2.
const Extended Two63LessHalf = Bits(false, PowerOfTwo(62), ~uint64_t{0});
const Extended Two63LessOne = Bits(false, PowerOfTwo(62), ~uint64_t{1});
const Extended Two63LessThreeHalves = Bits(false, PowerOfTwo(62), ~uint64_t{2});
const Extended Two63PlusOne = Bits(false, PowerOfTwo(63), IntegerBit | 1);

struct RoundCase {
  const char* what;
  Extended value;
  bool invalid;
  int64_t result;  // when valid
};

// The two ends of the range are not symmetric. 2^63 - 1/2 lies below 2^63 but ties to it and must
// be invalid, while -(2^63 - 1/2) ties to -2^63, which int64_t holds. A range test made before
// rounding would accept the first.
TEST(RoundToInt64Test, TiesGoToEvenAndTheRangeIsTestedAfterRounding) {
  const RoundCase cases[] = {
      {"0.5", 0.5, false, 0},
      {"1.5", 1.5, false, 2},
      {"2.5", 2.5, false, 2},
      {"3.5", 3.5, false, 4},
      {"-0.5", -0.5, false, 0},
      {"-1.5", -1.5, false, -2},
      {"-2.5", -2.5, false, -2},
      {"0", 0.0, false, 0},
      {"-0", -0.0, false, 0},
      {"largest below 0.5", Bits(false, PowerOfTwo(-2), ~uint64_t{0}), false, 0},
      {"just above 0.5", Bits(false, PowerOfTwo(-1), IntegerBit | 1), false, 1},
      {"just above -2.5", Bits(true, PowerOfTwo(1), 0xA000000000000000 - 1), false, -2},
      {"just below -2.5", Bits(true, PowerOfTwo(1), 0xA000000000000001), false, -3},
      {"the smallest subnormal", Bits(false, 0, 1), false, 0},
      {"2^62 - 1/2: to the even 2^62", Bits(false, PowerOfTwo(61), ~uint64_t{1}), false,
       int64_t{1} << 62},
      {"-(2^62 - 3/2): to the even -(2^62 - 2)", Bits(true, PowerOfTwo(61), ~uint64_t{5}), false,
       -(int64_t{1} << 62) + 2},
      {"2^62 + 1/2", Bits(false, PowerOfTwo(62), IntegerBit | 1), false, int64_t{1} << 62},
      {"2^62 + 3/2", Bits(false, PowerOfTwo(62), IntegerBit | 3), false, (int64_t{1} << 62) + 2},

      {"2^63 - 1, the largest valid", Two63LessOne, false, INT64_MAX},
      {"2^63 - 3/2: to the even 2^63 - 2", Two63LessThreeHalves, false, INT64_MAX - 1},
      {"2^63 - 1/2: rounds to 2^63", Two63LessHalf, true, 0},
      {"2^63", Two63, true, 0},
      {"-2^63", -Two63, false, INT64_MIN},
      {"-(2^63 - 1/2): rounds to -2^63", -Two63LessHalf, false, INT64_MIN},
      {"-(2^63 - 1)", -Two63LessOne, false, INT64_MIN + 1},
      {"-2^63 - 1", -Two63PlusOne, true, 0},
      {"10^19", 1e19, true, 0},
      {"-10^19", -1e19, true, 0},
      {"2^64", Bits(false, PowerOfTwo(64), IntegerBit), true, 0},
      {"the largest extended real", Bits(true, testing::MaxFiniteExponent, ~uint64_t{0}), true, 0},
      {"+inf", Bits(false, SpecialExponent, IntegerBit), true, 0},
      {"-inf", Bits(true, SpecialExponent, IntegerBit), true, 0},
      {"NaN", Bits(true, SpecialExponent, 0xC000000000000000), true, 0},
  };
  for (const RoundCase& c : cases) {
    const auto outcome = testing::Run([&] { return RoundToInt64(testing::Opaque(c.value)); });
    const bool invalid = outcome.fault == testing::Fault::InvalidOp;
    const int64_t got = outcome.value;
    if (invalid) {
      EXPECT_NE(outcome.address, nullptr) << c.what;
    }
    EXPECT_EQ(invalid, c.invalid) << c.what;
    // Rows marked invalid carry a filler 0 in `result`, so the integer is compared only for valid
    // ones.
    if (!c.invalid) {
      EXPECT_EQ(got, c.result) << c.what;
    }
  }
}

#ifdef CURVES_HAVE_MPFR

using testing::MpfrRange;
using testing::MpNumber;

// Values from below 1/2 to beyond 2^64, exact halves, and neighbours of the range ends.
Extended RandomValue(testing::RandomExtended& random) {
  switch (random.Between(0, 3)) {
    case 0:
      return random.WithExponent(random.Between(PowerOfTwo(-4), PowerOfTwo(64)));
    case 1: {  // k + 1/2: the significand ends just above the units bit
      int64_t k = random.Between(0, 62);
      // At exponent k the units bit is bit 63 - k and the half bit is 62 - k. The mask clears
      // everything below the half bit, which the next line sets. For k = 1 bits 63 and 61 are set
      // and bit 62 is random, giving 2.5 or 3.5. A k above 62 would make the shift count negative.
      uint64_t s = (random.Bits() | IntegerBit) & (~uint64_t{0} << (62 - k));
      s |= uint64_t{1} << (62 - k);
      return Bits(random.Coin(), PowerOfTwo(static_cast<int>(k)), s);
    }
    case 2: {  // within a few units of +-2^63
      // With d drawn from Between, s is 2^64 - 1 - d. Exponent 62 makes that 2^63 - (d + 1)/2; at
      // exponent 63, ~s is d again and the value is 2^63 + d. So d = 3 gives 2^63 - 2 or 2^63 + 3.
      uint64_t s = ~uint64_t{0} - static_cast<uint64_t>(random.Between(0, 8));
      return random.Coin() ? Bits(random.Coin(), PowerOfTwo(62), s)
                           : Bits(random.Coin(), PowerOfTwo(63), IntegerBit + ~s);
    }
    default:
      return random.FromReal64();
  }
}

TEST(RoundToInt64Test, AgreesWithTheOracle) {
  const uint64_t seed = 0x5EED'1264;
  testing::RandomExtended random(seed);
  MpfrRange range(testing::ExtendedFormat);
  // 64 bits hold any extended significand exactly, and 128 bits hold any integer the sweep can
  // round to, so mpfr_rint rounds once only.
  MpNumber exact(64), rounded(128);
  testing::MismatchLog log;
  for (int i = 0; i < testing::RandomCases; ++i) {
    Extended value = RandomValue(random);
    testing::SetFromExtended(exact, value);
    mpfr_rint(rounded, exact, MPFR_RNDN);
    // The fit is tested on the rounded value, as in the table: 2^63 - 1/2 has become 2^63 by now
    // and does not fit.
    const bool expectInvalid = mpfr_fits_intmax_p(rounded, MPFR_RNDN) == 0;
    // The 0 matches the zero value Run leaves after a fault, so one comparison below serves valid
    // and invalid operands alike.
    const int64_t expected = expectInvalid ? 0 : mpfr_get_sj(rounded, MPFR_RNDN);
    const auto outcome = testing::Run([&] { return RoundToInt64(value); });
    const bool invalid = outcome.fault == testing::Fault::InvalidOp;
    const int64_t got = outcome.value;
    log.Check(invalid == expectInvalid && got == expected, [&] {
      return ::testing::PrintToString(value) + ": got " +
             (invalid ? "EInvalidOp" : std::to_string(got)) + ", expected " +
             (expectInvalid ? "EInvalidOp" : std::to_string(expected));
    });
  }
  log.ExpectNone("seed " + std::to_string(seed));
}

#else

TEST(RoundToInt64Test, AgreesWithTheOracle) { GTEST_SKIP() << testing::MpfrMissing; }

#endif  // CURVES_HAVE_MPFR

}  // namespace
}  // namespace curves
