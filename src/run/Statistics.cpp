#include "run/Statistics.h"

#include <cstdlib>

#include "grid/GridLookup.h"
#include "run/RunData.h"
#include "runtime/Compiler.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"

namespace curves {

namespace {

constexpr float LevelScale = 100.0f;
constexpr int64_t LevelOffset = 500;

// R for which 500 - R fits a signed 32-bit level.
constexpr int64_t LowestLevelRound = LevelOffset - INT32_MAX;   // -2147483147
constexpr int64_t HighestLevelRound = LevelOffset - INT32_MIN;  //  2147484148

// The level's steps, inline in the difference pass (no call a point); a fault or the overflow
// raise then lies in the pass's own statement.
CURVES_ALWAYS_INLINE inline int32_t LevelOf(double difference, double sampleMax) {
  Extended q = Extended(difference) / sampleMax * LevelScale;
  int64_t r = RoundToInt64(q);
  // A level that does not fit 32 bits would wrap into a wrong value; stop instead.
  if (r < LowestLevelRound || r > HighestLevelRound) [[unlikely]] RaiseIntOverflow();
  return static_cast<int32_t>(LevelOffset - r);
}

// The number of points the spread walks: its loop runs over the differences by pointer, with
// the array's index test made once for the whole loop here (the input step admits no count
// above the capacity; a test that sets one stops here as at the first entry past the end).
int32_t SpreadCount(const RunData& store) {
  const int32_t count = store.PointCount;
  if (count > SampleCapacity) [[unlikely]] std::abort();
  return count;
}

}  // namespace

int32_t ComputeLevel(double difference, double sampleMax) { return LevelOf(difference, sampleMax); }

void RunDifferencePass(RunData& store) {
  store.DifferenceSum = 0;
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    const ReferenceValue r = InterpolateReference(store.Grid, store.SampleX[i], WithScanIndex);
    store.ScanIndex[i] = static_cast<int16_t>(r.scanIndex);
    store.Difference[i] = NarrowToReal64(Extended(store.SampleY[i]) - r.value);
    store.DifferenceSum = store.DifferenceSum + store.Difference[i];
    store.Level[i] = LevelOf(store.Difference[i], store.SampleMax);
  }
}

void ComputeMean(RunData& store) { store.Mean = store.DifferenceSum / store.PointCount; }

// Mean and the running sum in registers, the differences through a pointer: nothing in the
// loop calls out but a fault's raise, which ends the run (the sum is stored when the loop is
// done: no load or store of either a point).
void ComputeSpread(RunData& store) {
  store.SquareSum = 0;
  const int32_t count = SpreadCount(store);
  const Extended mean = store.Mean;
  const double* difference = store.Difference.Data();
  Extended squareSum = 0;
  for (int32_t i = 0; i < count; ++i) {
    Extended d = Extended(difference[i]) - mean;
    Extended s = d * d;
    squareSum = squareSum + s;
  }
  store.SquareSum = squareSum;
}

void ComputeStdDev(RunData& store) {
  int32_t divisor = GuardedSub32(store.PointCount, 1);
  store.StdDev = Sqrt(store.SquareSum / divisor);
}

}  // namespace curves
