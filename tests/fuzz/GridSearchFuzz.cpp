// Differential fuzz target for the grid lookups: the search over the running maximum, and the
// lookups built on it, against the plain upward scan from index 1, for grids of any order. The
// input shapes a grid of 1,000 points and picks the queries:
//   byte 0      the first grid x, from a table of values (zeros of both signs, infinities, ...)
//   byte 1      the unit of the ascending steps, 2^(byte - 160), or the smallest subnormal
//   bytes 2..   one per grid point while they last: a step of 0..7 units up (ties at 0), the
//               next double up, a jump to a table value, or a dip (the value negated or
//               halved); after them the grid climbs by one unit a point
//   the rest    from byte 1002 on, pairs of bytes name grid points whose x, the doubles next to
//               it and the midpoint with the next point are queried
// Every grid is also queried at the table's values. A disagreement aborts.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "grid/GridLookup.h"
#include "grid/GridSearch.h"
#include "runtime/Errors.h"
#include "runtime/NumericEnvironment.h"
#include "support/GridScanReference.h"

namespace {

using curves::GridSize;
using curves::ReferenceGrid;

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double Table[16] = {-Inf,     -2.0, -1.0, -0.0,  0.0,
                              4.9e-324, 0.75, 1.0,  1.5,   2.0,
                              2.5,      3.0,  4.0,  1e300, 1.7976931348623157e308,
                              Inf};

using curves::testing::PlainInGridRange;
using curves::testing::PlainInterpolate;
using curves::testing::PlainNearest;
using curves::testing::PlainScanIndex;

// A value, or the kind of error it raised.
struct Result {
  double value = 0;
  int fault = 0;  // 0 none, 1 invalid operation, 2 overflow, 3 zero divide, 4 another
  bool operator==(const Result& r) const {
    return fault == r.fault && (fault != 0 || std::signbit(value) == std::signbit(r.value)) &&
           (fault != 0 || value == r.value || (std::isnan(value) && std::isnan(r.value)));
  }
};

template <typename F>
Result Outcome(F f) {
  try {
    return {static_cast<double>(f()), 0};
  } catch (const curves::EInvalidOp&) {
    return {0, 1};
  } catch (const curves::EOverflow&) {
    return {0, 2};
  } catch (const curves::EZeroDivide&) {
    return {0, 3};
  } catch (const curves::Exception&) {
    return {0, 4};
  }
}

[[noreturn]] void Disagree(const char* what, double x, Result got, Result expected) {
  std::fprintf(stderr, "%s(%a): %a (fault %d), the plain scan gives %a (fault %d)\n", what, x,
               got.value, got.fault, expected.value, expected.fault);
  std::abort();
}

void Compare(const ReferenceGrid& grid, double x) {
  const Result scan{static_cast<double>(curves::UpwardScanIndex(grid.GridXMaximum, x)), 0};
  const Result plainScan{static_cast<double>(PlainScanIndex(grid, x)), 0};
  if (!(scan == plainScan)) Disagree("UpwardScanIndex", x, scan, plainScan);

  const Result range = Outcome([&] { return curves::InGridRange(grid, x); });
  const Result plainRange = Outcome([&] { return PlainInGridRange(grid, x); });
  if (!(range == plainRange)) Disagree("InGridRange", x, range, plainRange);

  const Result value = Outcome([&] { return curves::InterpolateReference(grid, x); });
  const Result plainValue = Outcome([&] { return PlainInterpolate(grid, x); });
  if (!(value == plainValue)) Disagree("InterpolateReference", x, value, plainValue);

  if (plainRange.fault == 0 && plainRange.value != 0) {
    const Result nearest = Outcome([&] { return curves::NearestGridIndex(grid, x); });
    const Result plainNearest = Outcome([&] { return PlainNearest(grid, x); });
    if (!(nearest == plainNearest)) Disagree("NearestGridIndex", x, nearest, plainNearest);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (curves::InitNumericEnvironment(), true);
  (void)ready;
  static const std::unique_ptr<ReferenceGrid> held = std::make_unique<ReferenceGrid>();
  ReferenceGrid& grid = *held;
  if (size < 2) return 0;

  double x = Table[data[0] % 16];
  const double unit = data[1] == 255 ? 4.9e-324 : std::ldexp(1.0, int{data[1]} - 160);
  size_t at = 2;
  for (int32_t j = 1; j <= GridSize; ++j) {
    if (j > 1) {
      const int c = at < size ? data[at++] : 1;
      if (c < 128) {
        x += (c % 8) * unit;
      } else if (c < 192) {
        x = std::nextafter(x, Inf);
      } else if (c < 224) {
        x = Table[c % 16];
      } else {
        x = (c % 2 == 0) ? -x : x * 0.5;
      }
    }
    if (std::isnan(x)) x = 0.0;  // no NaN reaches the lookups in a run
    grid.GridX[j] = x;
    grid.GridY[j] = static_cast<double>(j % 7) - 3.0;
  }
  curves::IndexGrid(grid);

  for (double q : Table) Compare(grid, q);
  for (; at + 1 < size; at += 2) {
    const int32_t j = 1 + (data[at] | data[at + 1] << 8) % GridSize;
    const double gx = grid.GridX[j];
    for (double q : {gx, std::nextafter(gx, -Inf), std::nextafter(gx, Inf),
                     gx / 2 + grid.GridX[j < GridSize ? j + 1 : j] / 2}) {
      if (!std::isnan(q)) Compare(grid, q);
    }
  }
  return 0;
}
