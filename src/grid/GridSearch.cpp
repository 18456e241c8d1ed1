#include "grid/GridSearch.h"

namespace curves {

void BuildRunningMaximum(std::span<const double, GridSearchSize> column, RunningMaximum& out) {
  // Only comparisons decide; which zero a tie of +0 and -0 keeps makes no difference to them.
  double highest = column[0];
  for (std::size_t i = 0; i < column.size(); ++i) {
    if (column[i] > highest) highest = column[i];
    out.maximum[i] = highest;
  }
}

int32_t UpwardScanIndex(const RunningMaximum& running, double x) {
  // Bisection for the first slot of M[1..999] (slots 0..998) not below x; none gives slot 999,
  // that is index 1000, which is also where the scan stops when only M[1000] reaches x.
  // Invariant: every slot below `first` is below x, and slot first + count is not below x or
  // is slot 999.
  const double* m = running.maximum;
  int32_t first = 0;
  int32_t count = GridSearchSize - 1;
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
