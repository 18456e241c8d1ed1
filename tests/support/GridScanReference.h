#pragma once
// The grid lookups by their defining steps, over the plain upward scan from index 1: the
// reference for the lookups that search the running maximum.

#include <cstdint>

#include "grid/ReferenceGrid.h"
#include "runtime/Extended.h"
#include "runtime/NumericEnvironment.h"

namespace curves::testing {

// Up from 1 while x > GridX[j] and j < 1000.
inline int32_t PlainScanIndex(const ReferenceGrid& grid, double x) {
  int32_t j = 1;
  while (x > grid.GridX[j] && j < GridSize) ++j;
  return j;
}

inline bool PlainInGridRange(const ReferenceGrid& grid, double x) {
  return Extended(x) >= grid.GridX[1] && !(Extended(x) > grid.GridX[GridSize]);
}

inline double PlainInterpolate(const ReferenceGrid& grid, double x) {
  const Extended ex = x;
  if (!(ex >= grid.GridX[1])) return 0.0;
  if (ex > grid.GridX[GridSize]) return 0.0;
  if (ex == grid.GridX[1]) return grid.GridY[1];
  if (ex == grid.GridX[GridSize]) return grid.GridY[GridSize];
  const int32_t j = PlainScanIndex(grid, x);
  const Extended dy = Extended(grid.GridY[j]) - grid.GridY[j - 1];
  const Extended dx = Extended(grid.GridX[j]) - grid.GridX[j - 1];
  const Extended k = dy / dx;
  return NarrowToReal64(k * (ex - grid.GridX[j - 1]) + grid.GridY[j - 1]);
}

// For an x inside the range.
inline int32_t PlainNearest(const ReferenceGrid& grid, double x) {
  int32_t j = PlainScanIndex(grid, x);
  if (j >= 2 && (Extended(grid.GridX[j]) + grid.GridX[j - 1]) * 0.5f > Extended(x)) --j;
  return j;
}

}  // namespace curves::testing
