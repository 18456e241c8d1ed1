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
  // Invariant: the slot sought lies in first .. first + count. A probe below x moves `first`
  // past it (M never decreases, so every slot up to the probe is below x); a probe not below
  // x keeps the slot at or before the probe. The step is a select, not a branch.
  const double* m = running.maximum;
  int32_t first = 0;
  int32_t count = GridSearchSize - 1;
  while (count > 1) {
    const int32_t half = count / 2;
    first += m[first + half - 1] < x ? half : 0;
    count -= half;
  }
  // count is 1: the slot is `first` or the one after it (first <= 998 here).
  return first + (m[first] < x ? 1 : 0) + 1;
}

}  // namespace curves
