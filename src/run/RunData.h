#pragma once
// The run data store: one zero-filled record with static lifetime that every step reads and
// writes directly. Arrays are indexed from 1.

#include <cstdint>
#include <cstdlib>

#include "runtime/Extended.h"

namespace curves {

inline constexpr int32_t SampleCapacity = 10000;
inline constexpr int32_t GridSize = 1000;

// A fixed array indexed 1..N. An index outside that range is a defect of the program, not of
// the data, and stops the process at once rather than touching a neighbouring field.
template <typename T, int32_t N>
class OneBasedArray {
 public:
  T& operator[](int32_t i) { return items_[Slot(i)]; }
  const T& operator[](int32_t i) const { return items_[Slot(i)]; }

 private:
  static std::size_t Slot(int32_t i) {
    if (i < 1 || i > N) [[unlikely]] std::abort();
    return static_cast<std::size_t>(i - 1);
  }
  T items_[static_cast<std::size_t>(N)];
};

struct RunData {
  int32_t PointCount;
  OneBasedArray<double, SampleCapacity> SampleX;
  OneBasedArray<double, SampleCapacity> SampleY;
  OneBasedArray<double, GridSize> GridX;
  OneBasedArray<double, GridSize> GridY;
  double SampleMax;
  OneBasedArray<double, SampleCapacity> Difference;
  OneBasedArray<int32_t, SampleCapacity> Level;
  OneBasedArray<int32_t, SampleCapacity> GridIndex;
  int32_t InRangeCount;
  // The running sum becomes the mean in place.
  union {
    Extended DifferenceSum;
    Extended Mean;
  };
  Extended SquareSum;
  Extended StdDev;
};

// The one store of the process; zero-filled at start.
extern RunData Store;

}  // namespace curves
