#pragma once
// The reference grid: 1,000 points (GridX, GridY), expected in ascending order of x; nothing
// checks that, and every lookup is defined for any order.

#include <cstdint>

#include "runtime/OneBasedArray.h"

namespace curves {

inline constexpr int32_t GridSize = 1000;

using GridColumn = OneBasedArray<double, GridSize>;

struct ReferenceGrid {
  GridColumn GridX;
  GridColumn GridY;
};

}  // namespace curves
