#include "run/Statistics.h"

#include "grid/GridLookup.h"
#include "run/RunData.h"
#include "runtime/NumericEnvironment.h"

namespace curves {

namespace {

constexpr float LevelScale = 100.0f;
constexpr int64_t LevelOffset = 500;

// R for which 500 - R fits a signed 32-bit level.
constexpr int64_t LowestLevelRound = LevelOffset - INT32_MAX;   // -2147483147
constexpr int64_t HighestLevelRound = LevelOffset - INT32_MIN;  //  2147484148

}  // namespace

int32_t ComputeLevel(double difference, double sampleMax) {
  Extended q = Extended(difference) / sampleMax * LevelScale;
  int64_t r = RoundToInt64(q);
  // A level that does not fit 32 bits would wrap into a wrong value; stop instead.
  if (r < LowestLevelRound || r > HighestLevelRound) [[unlikely]] RaiseIntOverflow();
  return static_cast<int32_t>(LevelOffset - r);
}

void RunDifferencePass() {
  Store.DifferenceSum = 0;
  for (int32_t i = 1; i <= Store.PointCount; ++i) {
    double r = InterpolateReference(Store.SampleX[i]);
    Store.Difference[i] = NarrowToReal64(Extended(Store.SampleY[i]) - r);
    Store.DifferenceSum = Store.DifferenceSum + Store.Difference[i];
    Store.Level[i] = ComputeLevel(Store.Difference[i], Store.SampleMax);
  }
}

void ComputeMean() { Store.Mean = Store.DifferenceSum / Store.PointCount; }

void ComputeSpread() {
  Store.SquareSum = 0;
  for (int32_t i = 1; i <= Store.PointCount; ++i) {
    Extended d = Extended(Store.Difference[i]) - Store.Mean;
    Extended s = d * d;
    Store.SquareSum = Store.SquareSum + s;
  }
}

void ComputeStdDev() {
  int32_t divisor = GuardedSub32(Store.PointCount, 1);
  Store.StdDev = Sqrt(Store.SquareSum / divisor);
}

}  // namespace curves
