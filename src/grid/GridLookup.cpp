#include "grid/GridLookup.h"

#include <cmath>

#include "runtime/Assert.h"
#include "runtime/FloatFault.h"
#include "runtime/NumericEnvironment.h"

namespace curves {

namespace {

// The first index whose grid x is not below x, or GridSize: where the scan up from 1 stops.
// The bisection over the running maximum lands on the same index for any grid; the scan's
// index steps never leave 1..1000, so its overflow checks could never fire.
int32_t UpwardScan(const ReferenceGrid& grid, double x) {
  return UpwardScanIndex(grid.GridXMaximum, x);
}

}  // namespace

void IndexGrid(ReferenceGrid& grid) {
  BuildRunningMaximum(std::span<const double, GridSearchSize>(grid.GridX.Data(), GridSearchSize),
                      grid.GridXMaximum);
}

ReferenceValue InterpolateReference(const ReferenceGrid& grid, double x, WithScanIndexTag) {
  // GridX[k] is gx[k - 1]. The range tests compare two 64-bit values, which is exact in that
  // format as in the extended one; the unordered test before each keeps a NaN an invalid
  // comparison, in the same order. With the indexing below and in NearestGridIndex, a point
  // takes neither the extended compare nor the array's index tests (see the benchmark).
  const double* gx = grid.GridX.Data();
  const double* gy = grid.GridY.Data();
  const double low = gx[0];
  const double high = gx[GridSize - 1];
  if (std::isunordered(x, low)) [[unlikely]] RaiseUnorderedCompare();
  if (!(x >= low)) return {0.0, OutsideGrid};
  if (std::isnan(high)) [[unlikely]] RaiseUnorderedCompare();
  if (x > high) return {0.0, OutsideGrid};
  if (x == low) return {gy[0], 1};  // GridX[1] is not below x
  if (x == high) return {gy[GridSize - 1], ScanNotRun};
  const int32_t j = UpwardScan(grid, x);
  // x > GridX[1] = M[1], so the scan passed index 1: GridX[j - 1] and GridX[j] both exist, and
  // are read without the array's index test.
  CURVES_ASSERT(j >= 2 && j <= GridSize);
  const double* lowerX = gx + (j - 2);  // GridX[j - 1], then GridX[j]
  const double* lowerY = gy + (j - 2);
  Extended dy = Extended(lowerY[1]) - lowerY[0];
  Extended dx = Extended(lowerX[1]) - lowerX[0];
  Extended k = dy / dx;
  Extended t = Extended(x) - lowerX[0];
  Extended p = k * t;
  Extended value = p + lowerY[0];
  return {NarrowToReal64(value), j};
}

int32_t NearestGridIndex(const ReferenceGrid& grid, double x, int32_t scanIndex) {
  constexpr float Half = 0.5f;
  int32_t j = scanIndex > 0 ? scanIndex : UpwardScan(grid, x);
  CURVES_ASSERT(j >= 1 && j <= GridSize);
  if (j >= 2) {
    const double* lowerX = grid.GridX.Data() + (j - 2);  // GridX[j - 1], then GridX[j]
    Extended midpoint = (Extended(lowerX[1]) + lowerX[0]) * Half;
    if (midpoint > Extended(x)) j = GuardedSub32(j, 1);
  }
  return j;
}

int32_t NearestGridIndex(const ReferenceGrid& grid, double x) { return NearestGridIndex(grid, x, 0); }

}  // namespace curves
