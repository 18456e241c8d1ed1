#include "grid/GridLookup.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "runtime/Errors.h"
#include "support/StoreFixture.h"

namespace curves {
namespace {

using GridLookupTest = testing::StoreTest;

TEST_F(GridLookupTest, LinearGridExamples) {
  FillLinearGrid(10.0);
  EXPECT_EQ(InterpolateReference(2.5), 25.0);
  EXPECT_EQ(NearestGridIndex(2.5), 3);  // a tie goes up
  EXPECT_EQ(NearestGridIndex(2.4), 2);
  EXPECT_EQ(NearestGridIndex(2.6), 3);
  EXPECT_EQ(NearestGridIndex(1.0), 1);
  EXPECT_EQ(NearestGridIndex(1000.0), 1000);
  EXPECT_EQ(NearestGridIndex(999.5), 1000);
  EXPECT_EQ(NearestGridIndex(1.49), 1);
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
    EXPECT_EQ(InGridRange(c.x), c.inside) << c.x;
    EXPECT_EQ(InterpolateReference(c.x), c.value) << c.x;
  }
}

TEST_F(GridLookupTest, EndsAreTakenWithoutInterpolation) {
  // An end point's y comes back exactly, even where the formula would round.
  for (int32_t j = 1; j <= GridSize; ++j) {
    Store.GridX[j] = j * 0.1;
    Store.GridY[j] = 1.0 / 3.0 + j;
  }
  EXPECT_EQ(InterpolateReference(Store.GridX[1]), Store.GridY[1]);
  EXPECT_EQ(InterpolateReference(Store.GridX[GridSize]), Store.GridY[GridSize]);
}

TEST_F(GridLookupTest, InterpolationRoundsEachStepToExtendedAndOnceMoreAtTheEnd) {
  // A line of slope 1/3 through (0, 0.1): k = 1/3 and the products k * t are rounded to 64 bits,
  // then the value to 53. The same steps in 53-bit reals give other values for some x, so the
  // test tells the two apart.
  for (int32_t j = 1; j <= GridSize; ++j) {
    Store.GridX[j] = 3.0 * (j - 1);
    Store.GridY[j] = 0.1 + (j - 1);
  }
  if (LDBL_MANT_DIG != 64) {
    GTEST_SKIP() << "the expected values are computed in long double, which is the extended "
                    "format only on x86";
  }
  int differsFromReal64Steps = 0;
  for (int i = 1; i < 3000; ++i) {
    double x = i * 0.997;
    int32_t j = static_cast<int32_t>(x / 3.0) + 2;
    long double k = (static_cast<long double>(Store.GridY[j]) - Store.GridY[j - 1]) /
                    (static_cast<long double>(Store.GridX[j]) - Store.GridX[j - 1]);
    long double value = k * (static_cast<long double>(x) - Store.GridX[j - 1]) + Store.GridY[j - 1];
    double real64Steps = (Store.GridY[j] - Store.GridY[j - 1]) /
                             (Store.GridX[j] - Store.GridX[j - 1]) * (x - Store.GridX[j - 1]) +
                         Store.GridY[j - 1];
    ASSERT_EQ(InterpolateReference(x), static_cast<double>(value)) << x;
    if (real64Steps != static_cast<double>(value)) ++differsFromReal64Steps;
  }
  EXPECT_GT(differsFromReal64Steps, 0);
}

TEST_F(GridLookupTest, InnerGridPointGivesItsValue) {
  FillLinearGrid(10.0);
  EXPECT_EQ(InterpolateReference(17.0), 170.0);
  EXPECT_EQ(NearestGridIndex(17.0), 17);
}

TEST_F(GridLookupTest, NonAscendingGridSettlesWhereTheUpwardScanStops) {
  FillLinearGrid(10.0);
  // A dip at index 5: the scan passes 4 (x = 4) and 5 (x = 2) and stops at 6 (x = 6).
  Store.GridX[5] = 2.0;
  Store.GridY[5] = 0.0;
  EXPECT_EQ(InterpolateReference(4.5), 37.5);  // between (2, 0) and (6, 60)
  EXPECT_EQ(NearestGridIndex(4.5), 6);         // midpoint 4 is not above 4.5
  EXPECT_EQ(NearestGridIndex(3.5), 4);         // stops at 4; midpoint 3.5 is not above 3.5

  // Descending overall: nothing lies in the range, every value is 0.
  for (int32_t j = 1; j <= GridSize; ++j) Store.GridX[j] = 1000 - j;
  EXPECT_FALSE(InGridRange(500.0));
  EXPECT_EQ(InterpolateReference(500.0), 0.0);
}

TEST_F(GridLookupTest, NaNIsAnInvalidComparison) {
  FillLinearGrid(1.0);
  EXPECT_THROW(InGridRange(NAN), EInvalidOp);
  EXPECT_THROW(InterpolateReference(NAN), EInvalidOp);
}

}  // namespace
}  // namespace curves
