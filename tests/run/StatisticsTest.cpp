/*
 * Pins down how a run's points become levels and statistics, to the exact bits of extended results
 * and the error each fault raises. The level cases call ComputeLevel alone. The fixture cases fill
 * the store by hand and call the difference pass, mean, spread and standard deviation in that
 * order, as far as each needs; the steps hand their results on through the store.
 */
#include "run/Statistics.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "grid/GridLookup.h"
#include "runtime/Errors.h"
#include "support/ExtendedPrint.h"
#include "support/StoreTest.h"

namespace curves {
namespace {

using StatisticsTest = testing::StoreTest;

// The level is 500 - R, where R is 100 * difference / sampleMax rounded to an integer, ties to
// even: 3.5 of 100 gives R = 4 and level 496.
TEST(LevelTest, RoundsThePercentageInExtendedPrecision) {
  struct Case {
    double difference, sampleMax;
    int32_t level;
  };
  const Case cases[] = {
      {0.0, 5.0, 500},     {5.0, 5.0, 400},    {-5.0, 5.0, 600},
      {2.5, 100.0, 498},   {3.5, 100.0, 496},  {-2.5, 100.0, 502},  // ties go to even
      {2.875, 5.0, 442},   // q is exactly 57.5 in extended (53-bit steps: 57.49999999999999)
      {5.875, 5.0, 383},   // q just below 117.5 in extended (53-bit steps: exactly 117.5)
      {0.025, 1.0, 497},   // the 64-bit 0.025 lies above 0.025, so q lies above 2.5
      {2.0, -4.0, 550},    // a negative SampleMax turns the levels around
      // 500 - R at both ends of the 32-bit range.
      {2147484148.0, 100.0, INT32_MIN},
      {-2147483147.0, 100.0, INT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeLevel(c.difference, c.sampleMax), c.level)
        << c.difference << " / " << c.sampleMax;
  }
}

TEST(LevelTest, FaultsOfTheQuotientAndTheRounding) {
  EXPECT_THROW(ComputeLevel(3.0, 0.0), EZeroDivide);
  EXPECT_THROW(ComputeLevel(0.0, 0.0), EInvalidOp);
  EXPECT_THROW(ComputeLevel(1.0, 1e-300), EInvalidOp);  // q beyond 64-bit integers
  EXPECT_THROW(ComputeLevel(1e17, 1.0), EInvalidOp);    // q = 10^19 > 2^63
  EXPECT_THROW(ComputeLevel(INFINITY, 1.0), EInvalidOp);
}

TEST(LevelTest, ALevelBeyond32BitsStopsInsteadOfWrapping) {
  // One step past each end: 500 - 2147484149 is -2147483649 and 500 + 2147483148 is 2147483648.
  // For 1e15 the percentage 10^17 still fits in 64 bits, so only the 32-bit level overflows.
  EXPECT_THROW(ComputeLevel(2147484149.0, 100.0), EIntOverflow);
  EXPECT_THROW(ComputeLevel(-2147483148.0, 100.0), EIntOverflow);
  EXPECT_THROW(ComputeLevel(1e15, 1.0), EIntOverflow);
}

// Points to the left of the grid have a reference value of 0: their difference is their y.
void SetOutsidePoints(RunData& store, std::initializer_list<double> ys) {
  for (int32_t j = 1; j <= GridSize; ++j) store.Grid.GridX[j] = j;
  IndexGrid(store.Grid);
  store.PointCount = 0;
  for (double y : ys) {
    ++store.PointCount;
    store.SampleX[store.PointCount] = -1.0;
    store.SampleY[store.PointCount] = y;
    // The first point seeds the maximum, so one left by an earlier call cannot survive; an empty
    // list leaves SampleMax unchanged.
    if (store.PointCount == 1 || y > store.SampleMax) store.SampleMax = y;
  }
}

TEST_F(StatisticsTest, TheSumKeepsExtendedPrecision) {
  SetOutsidePoints(store, {1e16, 1.0, -1e16});
  RunDifferencePass(store);
  EXPECT_TRUE(store.DifferenceSum.SameBits(Extended(1.0)));  // a 64-bit sum would end at 0
  ComputeMean(store);
  EXPECT_TRUE(store.Mean.SameBits(Extended(1.0) / 3));
  EXPECT_EQ(store.Level[1], 400);
  EXPECT_EQ(store.Level[3], 600);
}

TEST_F(StatisticsTest, TwoPointsGiveTheirDistanceOverRootTwo) {
  SetOutsidePoints(store, {1.0, 4.0});
  RunDifferencePass(store);
  ComputeMean(store);
  ComputeSpread(store);
  ComputeStdDev(store);
  EXPECT_TRUE(store.Mean.SameBits(Extended(2.5)));
  // The deviations from 2.5 are -1.5 and 1.5, so the squares sum to 2 * 2.25 = 4.5, and dividing
  // by n - 1 = 1 keeps that value.
  EXPECT_TRUE(store.SquareSum.SameBits(Extended(4.5)));
  long double expected = 3.0L / std::sqrt(2.0L);
  EXPECT_NEAR(static_cast<double>(ToLongDouble(store.StdDev) - expected), 0.0, 1e-18);
  EXPECT_TRUE(store.StdDev.SameBits(Sqrt(Extended(4.5))));
}

TEST_F(StatisticsTest, TheDifferenceIsRoundedTwice) {
  // 1 - (-(2^-53 + 2^-105)) is 1 + 2^-53 in extended and exactly 1 once stored; one rounding
  // to 53 bits would give 1 + 2^-52.
  for (int32_t j = 1; j <= GridSize; ++j) store.Grid.GridX[j] = j - 1;
  IndexGrid(store.Grid);
  store.Grid.GridY[1] = -(std::ldexp(1.0, -53) + std::ldexp(1.0, -105));
  store.PointCount = 1;
  store.SampleX[1] = 0.0;
  store.SampleY[1] = 1.0;
  store.SampleMax = 1.0;
  RunDifferencePass(store);
  EXPECT_EQ(BitsOf(store.Difference[1]), BitsOf(1.0));
}

TEST_F(StatisticsTest, ADifferenceTooLargeFor64BitsOverflows) {
  SetOutsidePoints(store, {DBL_MAX});
  for (int32_t j = 1; j <= GridSize; ++j) {
    store.Grid.GridX[j] = j;
    store.Grid.GridY[j] = -DBL_MAX;
  }
  IndexGrid(store.Grid);
  // Moves the point onto the first grid node, where the reference is -DBL_MAX: the difference 2 *
  // DBL_MAX fits in extended but not in a 64-bit real.
  store.SampleX[1] = 1.0;
  EXPECT_THROW(RunDifferencePass(store), EOverflow);
}

TEST_F(StatisticsTest, CountsThatCannotGiveAStatistic) {
  SetOutsidePoints(store, {});
  RunDifferencePass(store);
  EXPECT_THROW(ComputeMean(store), EInvalidOp);  // 0 / 0

  SetOutsidePoints(store, {3.0});
  RunDifferencePass(store);
  ComputeMean(store);
  ComputeSpread(store);
  EXPECT_THROW(ComputeStdDev(store), EInvalidOp);  // 0 / 0 at n - 1

  store = RunData{};
  // Here n - 1 would be -2147483649, below the 32-bit range; mean and spread still go through.
  store.PointCount = INT32_MIN;
  ComputeMean(store);
  ComputeSpread(store);
  EXPECT_THROW(ComputeStdDev(store), EIntOverflow);
}

// No point is visited, so the sums stay zero: 0 / -7 and 0 / -8 are both -0, and the root of -0 is
// -0. SameBits is needed because -0 and +0 compare equal.
TEST_F(StatisticsTest, ANegativeCountGivesNegativeZeros) {
  store.PointCount = -7;
  RunDifferencePass(store);
  ComputeMean(store);
  ComputeSpread(store);
  ComputeStdDev(store);
  EXPECT_TRUE(store.Mean.SameBits(-Extended(0.0)));
  EXPECT_TRUE(store.StdDev.SameBits(-Extended(0.0)));
}

TEST_F(StatisticsTest, ZeroSampleMaxFaultsAtTheFirstPoint) {
  SetOutsidePoints(store, {0.0, 2.0});
  // Must follow the helper, which has just set it to 2. The first point gives 0 / 0 and the second
  // would give 2 / 0, so EInvalidOp shows which one faulted.
  store.SampleMax = 0.0;
  EXPECT_THROW(RunDifferencePass(store), EInvalidOp);
  SetOutsidePoints(store, {3.0});
  store.SampleMax = 0.0;
  EXPECT_THROW(RunDifferencePass(store), EZeroDivide);
}

}  // namespace
}  // namespace curves
