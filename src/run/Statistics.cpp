#include "run/Statistics.h"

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

// The level's steps, inline in the difference pass (about 10 instructions a point fewer than
// the call); a fault or the overflow raise then lies in the pass's own statement.
CURVES_ALWAYS_INLINE inline int32_t LevelOf(double difference, double sampleMax) {
  Extended q = Extended(difference) / sampleMax * LevelScale;
  int64_t r = RoundToInt64(q);
  // A level that does not fit 32 bits would wrap into a wrong value; stop instead.
  if (r < LowestLevelRound || r > HighestLevelRound) [[unlikely]] RaiseIntOverflow();
  return static_cast<int32_t>(LevelOffset - r);
}

}  // namespace

int32_t ComputeLevel(double difference, double sampleMax) { return LevelOf(difference, sampleMax); }

void RunDifferencePass(RunData& store) {
  store.DifferenceSum = 0;
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    int32_t scanIndex = 0;
    double r = InterpolateReference(store.Grid, store.SampleX[i], scanIndex);
    store.ScanIndex[i] = static_cast<int16_t>(scanIndex);
    store.Difference[i] = NarrowToReal64(Extended(store.SampleY[i]) - r);
    store.DifferenceSum = store.DifferenceSum + store.Difference[i];
    store.Level[i] = LevelOf(store.Difference[i], store.SampleMax);
  }
}

void ComputeMean(RunData& store) { store.Mean = store.DifferenceSum / store.PointCount; }

void ComputeSpread(RunData& store) {
  store.SquareSum = 0;
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    Extended d = Extended(store.Difference[i]) - store.Mean;
    Extended s = d * d;
    store.SquareSum = store.SquareSum + s;
  }
}

void ComputeStdDev(RunData& store) {
  int32_t divisor = GuardedSub32(store.PointCount, 1);
  store.StdDev = Sqrt(store.SquareSum / divisor);
}

}  // namespace curves
