#pragma once
// The upward scan of the grid lookups in O(log n): the scan starts at j = 1 and moves up while
// x > GridX[j] and j < 1000, so it stops at the first j in 1..999 with GridX[j] >= x, or at
// 1000. With the running maximum M[j] = max(GridX[1..j]), some i <= j has GridX[i] >= x exactly
// when M[j] >= x; and M never decreases, so the first such j is found by bisection over M.
// This holds for any grid, ascending or not: ties, dips, descending runs, constants, infinities
// and zeros of either sign (comparisons are exact and -0 == +0). NaN must not occur in the grid
// or as a query.
//
// Works on plain arrays: `column` holds GridX[1..1000] as column[0..999], and indices given and
// returned are 1-based, as the grid's are.

#include <cstdint>
#include <span>

namespace curves {

inline constexpr int32_t GridSearchSize = 1000;

// Buckets of the index below: enough to leave one or two slots to each on an even grid.
inline constexpr int32_t GridBucketCount = 1024;

// M[1..1000] as maximum[0..999]; built once after the grid is read. With it an index that
// narrows the bisection: the doubles mapped in order onto 64-bit keys (the zeros onto one),
// the keys from M[1]'s to M[1000]'s cut into GridBucketCount buckets of 2^shift keys, and for
// each bucket boundary b the first slot whose key lies at or above it. An x whose key falls
// into bucket b finds its slot between the starts of b and b + 1: the slots before the one
// lie below x, the slot at the other is not below it.
struct RunningMaximum {
  double maximum[GridSearchSize];
  uint64_t lowestKey;   // of M[1]
  uint64_t highestKey;  // of M[1000]
  int32_t bucketShift;
  int16_t bucketStart[GridBucketCount + 1];  // slots 0..999
};

// M[j] = max(GridX[1..j]) for j = 1..1000.
void BuildRunningMaximum(std::span<const double, GridSearchSize> column, RunningMaximum& out);

// The index at which the upward scan stops for x: the first j in 1..999 with M[j] >= x, else
// 1000. Example: on GridX = 1, 2, ..., 1000, x = 2.5 gives 3, x = 2 gives 2, x = 0 gives 1 and
// x = 5000 gives 1000; on GridX = 1, 5, 2, 6, ..., x = 3 gives 2.
int32_t UpwardScanIndex(const RunningMaximum& running, double x);

}  // namespace curves
