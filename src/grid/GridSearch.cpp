#include "grid/GridSearch.h"

#include <bit>
#include <cmath>

#include "runtime/Assert.h"

namespace curves {

namespace {

// A key for every double but NaN with a < b exactly when key(a) < key(b), and equal keys for
// equal values: -0 is taken as +0 first; then the sign bit flipped on positives and all bits
// flipped on negatives put the bit patterns in the order of the values.
uint64_t OrderKey(double x) {
  CURVES_ASSERT(!std::isnan(x));
  uint64_t bits = std::bit_cast<uint64_t>(x);
  if ((bits << 1) == 0) bits = 0;
  constexpr uint64_t SignBit = uint64_t{1} << 63;
  return (bits & SignBit) != 0 ? ~bits : bits | SignBit;
}

}  // namespace

void BuildRunningMaximum(std::span<const double, GridSearchSize> column, RunningMaximum& out) {
  // Only comparisons decide; which zero a tie of +0 and -0 keeps makes no difference to them.
  double highest = column[0];
  for (std::size_t i = 0; i < column.size(); ++i) {
    if (column[i] > highest) highest = column[i];
    out.maximum[i] = highest;
  }

  // M never decreases, so neither do the keys. The smallest shift that leaves fewer than
  // GridBucketCount buckets over the keys' span (at most 54, as the span is below 2^64).
  out.lowestKey = OrderKey(out.maximum[0]);
  out.highestKey = OrderKey(out.maximum[GridSearchSize - 1]);
  const uint64_t span = out.highestKey - out.lowestKey;
  int32_t shift = 0;
  while ((span >> shift) >= GridBucketCount) ++shift;
  out.bucketShift = shift;
  // bucketStart[b]: the first slot whose key lies b * 2^shift or more above the lowest, that
  // is whose offset >> shift is b or more; 999 where none does (the last slot is the scan's
  // stop anyway).
  int32_t slot = 0;
  for (int32_t b = 0; b <= GridBucketCount; ++b) {
    while (slot < GridSearchSize - 1 &&
           ((OrderKey(out.maximum[slot]) - out.lowestKey) >> shift) < static_cast<uint64_t>(b)) {
      ++slot;
    }
    out.bucketStart[b] = static_cast<int16_t>(slot);
  }
}

int32_t UpwardScanIndex(const RunningMaximum& running, double x) {
  // The first slot of M[1..999] (slots 0..998) not below x; none gives slot 999, that is index
  // 1000, which is also where the scan stops when only M[1000] reaches x. At or below M[1]'s
  // key that is slot 0, above M[1000]'s key slot 999; in between the bucket of x bounds it.
  const uint64_t key = OrderKey(x);
  if (key <= running.lowestKey) return 1;
  if (key > running.highestKey) return GridSearchSize;
  const uint64_t bucket = (key - running.lowestKey) >> running.bucketShift;
  CURVES_ASSERT(bucket < GridBucketCount);
  int32_t first = running.bucketStart[bucket];
  int32_t count = running.bucketStart[bucket + 1] - first;
  // Bisection for the first slot of first .. first + count - 1 not below x, else first +
  // count. Invariant: the slot sought lies in first .. first + count. A probe below x moves
  // `first` past it (M never decreases, so every slot up to the probe is below x); a probe not
  // below x keeps the slot at or before the probe. The last slot probed is at most 998.
  const double* m = running.maximum;
  while (count > 0) {
    const int32_t half = count / 2;
    if (m[first + half] < x) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first + 1;
}

}  // namespace curves
