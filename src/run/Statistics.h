#pragma once
// The run driver's own arithmetic on the store: the difference pass with the levels, the mean,
// the spread and the sample standard deviation. Each formula runs one operation at a time in
// the written order; the intermediate results are extended reals.

#include <cstdint>

#include "run/RunData.h"

namespace curves {

// 500 minus the rounded percentage of a difference against SampleMax. EZeroDivide or
// EInvalidOp for a zero SampleMax, EInvalidOp when the percentage does not round into 64
// bits, EIntOverflow when 500 - R does not fit 32 bits. Example: 2.875 against 5 gives 442
// (q is exactly 57.5 in extended precision and rounds to the even 58).
int32_t ComputeLevel(double difference, double sampleMax);

// For each point: Difference = SampleY - reference (stored to 64 bits), the running sum, and
// the level.
void RunDifferencePass(RunData& store);

// Mean = DifferenceSum / PointCount.
void ComputeMean(RunData& store);

// SquareSum over (Difference - Mean)^2, then StdDev = sqrt(SquareSum / (PointCount - 1)).
void ComputeSpread(RunData& store);
void ComputeStdDev(RunData& store);

}  // namespace curves
