#include "grid/GridLookup.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "runtime/Errors.h"
#include "support/MpfrOracle.h"
#include "support/StoreTest.h"

namespace curves {
namespace {

using GridLookupTest = testing::StoreTest;

TEST_F(GridLookupTest, LinearGridExamples) {
  FillLinearGrid(10.0);
  EXPECT_EQ(InterpolateReference(store.Grid, 2.5), 25.0);
  EXPECT_EQ(NearestGridIndex(store.Grid, 2.5), 3);  // a tie goes up
  EXPECT_EQ(NearestGridIndex(store.Grid, 2.4), 2);
  EXPECT_EQ(NearestGridIndex(store.Grid, 2.6), 3);
  EXPECT_EQ(NearestGridIndex(store.Grid, 1.0), 1);
  EXPECT_EQ(NearestGridIndex(store.Grid, 1000.0), 1000);
  EXPECT_EQ(NearestGridIndex(store.Grid, 999.5), 1000);
  EXPECT_EQ(NearestGridIndex(store.Grid, 1.49), 1);
}

TEST_F(GridLookupTest, RangeEndsAreInsideAndBeyondGivesZero) {
  FillLinearGrid(10.0);
  struct Case {
    double x;
    bool inside;
    double value;
  };
  const Case cases[] = {
      {0.999999, false, 0.0}, {1.0, true, 10.0},     {1000.0, true, 10000.0},
      {1000.0001, false, 0.0}, {-INFINITY, false, 0.0}, {INFINITY, false, 0.0},
      {500.25, true, 5002.5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InGridRange(store.Grid, c.x), c.inside) << c.x;
    EXPECT_EQ(InterpolateReference(store.Grid, c.x), c.value) << c.x;
  }
}

TEST_F(GridLookupTest, EndsAreTakenWithoutInterpolation) {
  // An end point's y comes back exactly, even where the formula would round.
  for (int32_t j = 1; j <= GridSize; ++j) {
    store.Grid.GridX[j] = j * 0.1;
    store.Grid.GridY[j] = 1.0 / 3.0 + j;
  }
  IndexGrid(store.Grid);
  EXPECT_EQ(InterpolateReference(store.Grid, store.Grid.GridX[1]), store.Grid.GridY[1]);
  EXPECT_EQ(InterpolateReference(store.Grid, store.Grid.GridX[GridSize]), store.Grid.GridY[GridSize]);
}

TEST_F(GridLookupTest, InterpolationRoundsEachStepToExtendedAndOnceMoreAtTheEnd) {
#ifndef CURVES_HAVE_MPFR
  GTEST_SKIP() << "MPFR (libmpfr-dev) is not available: it computes the expected values";
#else
  // A line of slope 1/3 through (0, 0.1): k = 1/3 and the products k * t are rounded to 64 bits,
  // then the value to 53. The expected values come from MPFR, each step rounded to 64 bits and
  // the last once more to 53. The same steps in 53-bit reals give other values for some x, so
  // the test tells the two apart.
  for (int32_t j = 1; j <= GridSize; ++j) {
    store.Grid.GridX[j] = 3.0 * (j - 1);
    store.Grid.GridY[j] = 0.1 + (j - 1);
  }
  IndexGrid(store.Grid);
  const GridColumn& gx = store.Grid.GridX;
  const GridColumn& gy = store.Grid.GridY;
  testing::MpNumber dy, dx, k, t, p, value;
  int differsFromReal64Steps = 0;
  for (int i = 1; i < 3000; ++i) {
    double x = i * 0.997;
    int32_t j = static_cast<int32_t>(x / 3.0) + 2;  // GridX[j - 1] < x <= GridX[j]
    mpfr_set_d(dy, gy[j], MPFR_RNDN);
    mpfr_sub_d(dy, dy, gy[j - 1], MPFR_RNDN);
    mpfr_set_d(dx, gx[j], MPFR_RNDN);
    mpfr_sub_d(dx, dx, gx[j - 1], MPFR_RNDN);
    mpfr_div(k, dy, dx, MPFR_RNDN);
    mpfr_set_d(t, x, MPFR_RNDN);
    mpfr_sub_d(t, t, gx[j - 1], MPFR_RNDN);
    mpfr_mul(p, k, t, MPFR_RNDN);
    mpfr_add_d(value, p, gy[j - 1], MPFR_RNDN);
    const double expected = mpfr_get_d(value, MPFR_RNDN);
    ASSERT_EQ(InterpolateReference(store.Grid, x), expected) << x;
    double real64Steps = (gy[j] - gy[j - 1]) / (gx[j] - gx[j - 1]) * (x - gx[j - 1]) + gy[j - 1];
    if (real64Steps != expected) ++differsFromReal64Steps;
  }
  EXPECT_GT(differsFromReal64Steps, 0);
#endif
}

TEST_F(GridLookupTest, InnerGridPointGivesItsValue) {
  FillLinearGrid(10.0);
  EXPECT_EQ(InterpolateReference(store.Grid, 17.0), 170.0);
  EXPECT_EQ(NearestGridIndex(store.Grid, 17.0), 17);
}

TEST_F(GridLookupTest, NonAscendingGridSettlesWhereTheUpwardScanStops) {
  FillLinearGrid(10.0);
  // A dip at index 5: the scan passes 4 (x = 4) and 5 (x = 2) and stops at 6 (x = 6).
  store.Grid.GridX[5] = 2.0;
  store.Grid.GridY[5] = 0.0;
  IndexGrid(store.Grid);
  EXPECT_EQ(InterpolateReference(store.Grid, 4.5), 37.5);  // between (2, 0) and (6, 60)
  EXPECT_EQ(NearestGridIndex(store.Grid, 4.5), 6);         // midpoint 4 is not above 4.5
  EXPECT_EQ(NearestGridIndex(store.Grid, 3.5), 4);         // stops at 4; midpoint 3.5 is not above 3.5

  // Descending overall: nothing lies in the range, every value is 0.
  for (int32_t j = 1; j <= GridSize; ++j) store.Grid.GridX[j] = 1000 - j;
  IndexGrid(store.Grid);
  EXPECT_FALSE(InGridRange(store.Grid, 500.0));
  EXPECT_EQ(InterpolateReference(store.Grid, 500.0), 0.0);
}

TEST_F(GridLookupTest, TheInterpolationsScanIndexGivesTheSameNearestIndex) {
  // An ascending grid whose top value is reached early (GridX[500..1000] = 500): the scan for
  // x = GridX[1000] stops at 500, which the interpolation does not look up, so it hands on
  // ScanNotRun. Whether it hands on OutsideGrid is the range test, ends and all.
  FillLinearGrid(10.0);
  for (int32_t j = 500; j <= GridSize; ++j) store.Grid.GridX[j] = 500.0;
  IndexGrid(store.Grid);
  const double xs[] = {1.0, 1.5, 2.5, 2.4, 17.0, 499.2, 499.5, 499.9, 500.0};
  for (double x : xs) {
    ASSERT_TRUE(InGridRange(store.Grid, x)) << x;
    int32_t scanIndex = OutsideGrid;
    InterpolateReference(store.Grid, x, scanIndex);
    EXPECT_NE(scanIndex, OutsideGrid) << x;
    EXPECT_EQ(NearestGridIndex(store.Grid, x, scanIndex), NearestGridIndex(store.Grid, x)) << x;
  }
  const double outside[] = {0.5, -0.0, 500.5, -INFINITY, INFINITY, 0x1p-1074};
  for (double x : outside) {
    ASSERT_FALSE(InGridRange(store.Grid, x)) << x;
    int32_t scanIndex = 7;
    InterpolateReference(store.Grid, x, scanIndex);
    EXPECT_EQ(scanIndex, OutsideGrid) << x;
  }
  int32_t scanIndex = OutsideGrid;
  InterpolateReference(store.Grid, 500.0, scanIndex);
  EXPECT_EQ(scanIndex, ScanNotRun);
  EXPECT_EQ(NearestGridIndex(store.Grid, 500.0, scanIndex), 500);
  InterpolateReference(store.Grid, 1.0, scanIndex);
  EXPECT_EQ(scanIndex, 1);
}

TEST_F(GridLookupTest, NaNIsAnInvalidComparison) {
  FillLinearGrid(1.0);
  EXPECT_THROW(InGridRange(store.Grid, NAN), EInvalidOp);
  EXPECT_THROW(InterpolateReference(store.Grid, NAN), EInvalidOp);
}

}  // namespace
}  // namespace curves
