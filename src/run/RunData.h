#pragma once
// The run data store: every value that one run reads, computes and writes, in one record.
// Arrays are indexed from 1; entries a run never writes keep their zero.

#include <cstdint>

#include "grid/ReferenceGrid.h"
#include "runtime/Extended.h"
#include "runtime/OneBasedArray.h"

namespace curves {

inline constexpr int32_t SampleCapacity = 10000;

// A count the arrays can hold; a negative count, or one above the capacity, is no valid count
// (curves-check applies the same rule). Example: 0 and 10000 are valid, -1 and 10001 not.
constexpr bool IsValidPointCount(int32_t count) { return count >= 0 && count <= SampleCapacity; }

using SampleColumn = OneBasedArray<double, SampleCapacity>;

struct RunData {
  int32_t PointCount;
  SampleColumn SampleX;
  SampleColumn SampleY;
  ReferenceGrid Grid;
  double SampleMax;
  SampleColumn Difference;
  OneBasedArray<int32_t, SampleCapacity> Level;
  OneBasedArray<int32_t, SampleCapacity> GridIndex;
  // Where the upward scan of the difference pass stopped for each point, or OutsideGrid or
  // ScanNotRun (GridLookup.h): the grid-index table takes the in-range test from it (no NaN can
  // be stored, so comparing again could neither fault nor decide otherwise) and needs no
  // second search: a point is tested against the range once, where InGridRange twice made two
  // tests and two searches.
  OneBasedArray<int16_t, SampleCapacity> ScanIndex;
  int32_t InRangeCount;
  Extended DifferenceSum;
  Extended Mean;
  Extended SquareSum;
  Extended StdDev;
};

}  // namespace curves
