#include "grid/GridLookup.h"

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

double InterpolateReference(const ReferenceGrid& grid, double x, int32_t& scanIndex) {
  const GridColumn& gx = grid.GridX;
  const GridColumn& gy = grid.GridY;
  Extended ex = x;
  scanIndex = OutsideGrid;
  if (!(ex >= gx[1])) return 0.0;
  if (ex > gx[GridSize]) return 0.0;
  if (ex == gx[1]) {
    scanIndex = 1;  // GridX[1] is not below x
    return gy[1];
  }
  if (ex == gx[GridSize]) {
    scanIndex = ScanNotRun;
    return gy[GridSize];
  }
  int32_t j = UpwardScan(grid, x);
  scanIndex = j;
  Extended dy = Extended(gy[j]) - gy[j - 1];
  Extended dx = Extended(gx[j]) - gx[j - 1];
  Extended k = dy / dx;
  Extended t = ex - gx[j - 1];
  Extended p = k * t;
  Extended value = p + gy[j - 1];
  return NarrowToReal64(value);
}

double InterpolateReference(const ReferenceGrid& grid, double x) {
  int32_t scanIndex = 0;
  return InterpolateReference(grid, x, scanIndex);
}

int32_t NearestGridIndex(const ReferenceGrid& grid, double x, int32_t scanIndex) {
  constexpr float Half = 0.5f;
  const GridColumn& gx = grid.GridX;
  Extended ex = x;
  int32_t j = scanIndex > 0 ? scanIndex : UpwardScan(grid, x);
  if (j >= 2) {
    Extended midpoint = (Extended(gx[j]) + gx[j - 1]) * Half;
    if (midpoint > ex) j = GuardedSub32(j, 1);
  }
  return j;
}

int32_t NearestGridIndex(const ReferenceGrid& grid, double x) { return NearestGridIndex(grid, x, 0); }

}  // namespace curves
