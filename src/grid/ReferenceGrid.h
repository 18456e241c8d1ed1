#pragma once
// The reference grid: 1,000 points (GridX, GridY), expected in ascending order of x; nothing
// checks that, and every lookup is defined for any order. The lookups search the running
// maximum of GridX, which IndexGrid builds whenever GridX has been filled.

#include <cstdint>

#include "grid/GridSearch.h"
#include "runtime/OneBasedArray.h"

namespace curves {

inline constexpr int32_t GridSize = 1000;

using GridColumn = OneBasedArray<double, GridSize>;

struct ReferenceGrid {
  GridColumn GridX;
  GridColumn GridY;
  RunningMaximum GridXMaximum;  // of GridX[1..j], for the upward scan's bisection
};
static_assert(GridSearchSize == GridSize);

}  // namespace curves
