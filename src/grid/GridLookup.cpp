#include "grid/GridLookup.h"

#include "run/RunData.h"
#include "runtime/NumericEnvironment.h"

namespace curves {

namespace {

// The first index whose grid x is not below x, or GridSize.
int32_t UpwardScan(Extended x) {
  int32_t j = 1;
  while (x > Store.GridX[j] && j < GridSize) j = GuardedAdd32(j, 1);
  return j;
}

}  // namespace

bool InGridRange(double x) {
  Extended ex = x;
  return ex >= Store.GridX[1] && !(ex > Store.GridX[GridSize]);
}

double InterpolateReference(double x) {
  Extended ex = x;
  if (!(ex >= Store.GridX[1])) return 0.0;
  if (ex > Store.GridX[GridSize]) return 0.0;
  if (ex == Store.GridX[1]) return Store.GridY[1];
  if (ex == Store.GridX[GridSize]) return Store.GridY[GridSize];
  int32_t j = UpwardScan(ex);
  Extended dy = Extended(Store.GridY[j]) - Store.GridY[j - 1];
  Extended dx = Extended(Store.GridX[j]) - Store.GridX[j - 1];
  Extended k = dy / dx;
  Extended t = ex - Store.GridX[j - 1];
  Extended p = k * t;
  Extended value = p + Store.GridY[j - 1];
  return NarrowToReal64(value);
}

int32_t NearestGridIndex(double x) {
  constexpr float Half = 0.5f;
  Extended ex = x;
  int32_t j = UpwardScan(ex);
  if (j >= 2) {
    Extended midpoint = (Extended(Store.GridX[j]) + Store.GridX[j - 1]) * Half;
    if (midpoint > ex) j = GuardedSub32(j, 1);
  }
  return j;
}

}  // namespace curves
