#include "grid/GridLookup.h"

#include "runtime/NumericEnvironment.h"

namespace curves {

namespace {

// The first index whose grid x is not below x, or GridSize.
int32_t UpwardScan(const GridColumn& gridX, Extended x) {
  int32_t j = 1;
  while (x > gridX[j] && j < GridSize) j = GuardedAdd32(j, 1);
  return j;
}

}  // namespace

bool InGridRange(const ReferenceGrid& grid, double x) {
  Extended ex = x;
  return ex >= grid.GridX[1] && !(ex > grid.GridX[GridSize]);
}

double InterpolateReference(const ReferenceGrid& grid, double x) {
  const GridColumn& gx = grid.GridX;
  const GridColumn& gy = grid.GridY;
  Extended ex = x;
  if (!(ex >= gx[1])) return 0.0;
  if (ex > gx[GridSize]) return 0.0;
  if (ex == gx[1]) return gy[1];
  if (ex == gx[GridSize]) return gy[GridSize];
  int32_t j = UpwardScan(gx, ex);
  Extended dy = Extended(gy[j]) - gy[j - 1];
  Extended dx = Extended(gx[j]) - gx[j - 1];
  Extended k = dy / dx;
  Extended t = ex - gx[j - 1];
  Extended p = k * t;
  Extended value = p + gy[j - 1];
  return NarrowToReal64(value);
}

int32_t NearestGridIndex(const ReferenceGrid& grid, double x) {
  constexpr float Half = 0.5f;
  const GridColumn& gx = grid.GridX;
  Extended ex = x;
  int32_t j = UpwardScan(gx, ex);
  if (j >= 2) {
    Extended midpoint = (Extended(gx[j]) + gx[j - 1]) * Half;
    if (midpoint > ex) j = GuardedSub32(j, 1);
  }
  return j;
}

}  // namespace curves
