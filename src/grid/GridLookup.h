#pragma once
// Lookups on the reference grid. The grid is expected ascending but nothing checks it: each
// lookup settles on the index the upward scan gives, for any grid.

#include <cstdint>

#include "grid/ReferenceGrid.h"
#include "runtime/Extended.h"

namespace curves {

// Builds the running maximum of GridX that the lookups search; needed after GridX is filled
// and before the first lookup (a lookup on a grid changed since gives wrong indices).
void IndexGrid(ReferenceGrid& grid);

// x >= GridX[1] and not x > GridX[1000]; both ends are inside. A run takes it from the
// interpolation's scan index instead (below).
inline bool InGridRange(const ReferenceGrid& grid, double x) {
  Extended ex = x;
  return ex >= grid.GridX[1] && !(ex > grid.GridX[GridSize]);
}

// What InterpolateReference hands on as the scan index besides the scan's own index 1..1000:
// x lies outside the range (InGridRange false), or inside it but equal to GridX[1000], where
// the value needs no scan.
inline constexpr int32_t OutsideGrid = 0;
inline constexpr int32_t ScanNotRun = -1;

// The curve's value at x, and the index at which the upward scan stops for x where that is
// known on the way (inside the range, but for x equal to GridX[1000]), else OutsideGrid or
// ScanNotRun. So scanIndex != OutsideGrid is InGridRange(x), decided by the same comparisons:
// the grid-index table counts and picks its points from it without comparing again.
struct ReferenceValue {
  double value;
  int32_t scanIndex;
};
inline constexpr struct WithScanIndexTag {
} WithScanIndex{};

// The curve's value at x by linear interpolation between the points around it; 0 outside the
// range, the end values exactly at the ends, with the scan index. Out of line: a fault of its
// arithmetic lies in it. Both come back in registers, where an index through a reference went
// through memory (a store and a load fewer a point).
ReferenceValue InterpolateReference(const ReferenceGrid& grid, double x, WithScanIndexTag);

// The value alone. Example: on GridX = 1..1000, GridY = 10 * GridX, InterpolateReference(grid,
// 2.5) is 25.
inline double InterpolateReference(const ReferenceGrid& grid, double x) {
  return InterpolateReference(grid, x, WithScanIndex).value;
}

// The value, and the scan index in `scanIndex`.
inline double InterpolateReference(const ReferenceGrid& grid, double x, int32_t& scanIndex) {
  const ReferenceValue found = InterpolateReference(grid, x, WithScanIndex);
  scanIndex = found.scanIndex;
  return found.value;
}

// The index of the grid point nearest to x, for x inside the range; a tie at the midpoint goes
// to the upper index. Example on the grid above: 2.5 gives 3, 2.4 gives 2.
int32_t NearestGridIndex(const ReferenceGrid& grid, double x);

// The same index, from the scan's index for this x that InterpolateReference gave (0 or less:
// scan). Saves the second search of a point that both lookups see.
int32_t NearestGridIndex(const ReferenceGrid& grid, double x, int32_t scanIndex);

}  // namespace curves
