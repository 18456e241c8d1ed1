// The lookups against their defining steps over the plain upward scan, on grid shapes where a
// faster search has its edges: a grid spanning one binary order of magnitude and a little more,
// zeros of both signs, and a query equal to the last grid x. Every lookup must give the bits
// (or the error) that the steps give, at every grid x, the doubles next to it and the
// midpoints, and at the zeros, the infinities and the range's ends.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "grid/GridLookup.h"
#include "support/ExtendedOutcome.h"
#include "support/GridScanReference.h"
#include "support/MismatchLog.h"
#include "support/StoreTest.h"

namespace curves {
namespace {

using testing::Fault;
using testing::FaultName;

struct Shape {
  const char* name;
  std::function<double(int32_t)> x;  // GridX[j] for j = 1..1000
};

class GridShapesTest : public testing::StoreTest {
 protected:
  // The grid of `shape` with a GridY of no straight line, so that interpolating between the
  // wrong pair of points gives another value.
  void Fill(const Shape& shape) {
    for (int32_t j = 1; j <= GridSize; ++j) {
      store.Grid.GridX[j] = shape.x(j);
      store.Grid.GridY[j] = static_cast<double>((j * j) % 17) - 8.0;
    }
    IndexGrid(store.Grid);
  }

  // Every lookup at x, against the steps; at most a few failures are reported per shape.
  void Compare(const Shape& shape, double x) {
    const ReferenceGrid& grid = store.Grid;
    auto differs = [](const auto& a, const auto& b) {
      if (a.fault != b.fault) return true;
      return a.fault == Fault::None &&
             !(a.value == b.value && std::signbit(a.value) == std::signbit(b.value));
    };
    const auto value = testing::Run([&] { return InterpolateReference(grid, x); });
    const auto plainValue = testing::Run([&] { return testing::PlainInterpolate(grid, x); });
    const auto range = testing::Run([&] { return InGridRange(grid, x) ? 1.0 : 0.0; });
    // The run takes the range test from the interpolation's scan index.
    const auto scanRange = testing::Run([&] {
      int32_t scanIndex = OutsideGrid;
      InterpolateReference(grid, x, scanIndex);
      return scanIndex != OutsideGrid ? 1.0 : 0.0;
    });
    const auto plainRange =
        testing::Run([&] { return testing::PlainInGridRange(grid, x) ? 1.0 : 0.0; });
    bool failed =
        differs(value, plainValue) || differs(range, plainRange) || differs(scanRange, plainRange);
    std::string nearestText;
    if (plainRange.fault == Fault::None && plainRange.value == 1.0) {
      const auto nearest = testing::Run([&] { return NearestGridIndex(grid, x); });
      const int32_t plainNearest = testing::PlainNearest(grid, x);
      failed = failed || nearest.fault != Fault::None || nearest.value != plainNearest;
      nearestText = ", nearest " + std::to_string(nearest.value) + " (" + FaultName(nearest.fault) +
                    ") for " + std::to_string(plainNearest);
    }
    log_.Check(!failed, [&] {
      std::ostringstream out;
      out << shape.name << ", x = " << ::testing::PrintToString(x) << ": value " << value.value
          << " (" << FaultName(value.fault) << ") for " << plainValue.value << " ("
          << FaultName(plainValue.fault) << "), in range " << range.value << " for "
          << plainRange.value << " (from the scan index " << scanRange.value << ")"
          << nearestText;
      return out.str();
    });
  }

  void CompareEverywhere(const Shape& shape) {
    Fill(shape);
    log_ = testing::MismatchLog();
    const ReferenceGrid& grid = store.Grid;
    const double fixed[] = {0.0, -0.0, INFINITY, -INFINITY, DBL_MAX, -DBL_MAX, 1.0, 2.0};
    for (double x : fixed) Compare(shape, x);
    for (int32_t j = 1; j <= GridSize; ++j) {
      const double gx = grid.GridX[j];
      Compare(shape, gx);
      Compare(shape, std::nextafter(gx, INFINITY));
      Compare(shape, std::nextafter(gx, -INFINITY));
      if (j < GridSize) {
        const double mid = gx / 2 + grid.GridX[j + 1] / 2;
        if (!std::isnan(mid)) Compare(shape, mid);
      }
    }
  }

  testing::MismatchLog log_;
};

// From 1 up to 2 and a little beyond or a little short of it, and the same at other places of
// the range: the last points fall at the top of the index's span, just past or just before a
// power of two.
TEST_F(GridShapesTest, GridSpanningOneBinaryOrderAndALittleMore) {
  const auto from = [](double low, double high) {
    return [=](int32_t j) { return j == GridSize ? high : low + (high - low) * (j - 1) / 999.0; };
  };
  // The last `n` points from `edge` up to `high`, the others from `low` to below `edge`: many
  // points in the index's top bucket.
  const auto crowded = [](double low, double high, double edge, int32_t n) {
    return [=](int32_t j) {
      const int32_t first = GridSize - n + 1;
      if (j >= first) return j == GridSize ? high : edge + (high - edge) * (j - first) / n;
      return low + (edge - low) * (j - 1) / (first - 1);
    };
  };
  const Shape shapes[] = {
      {"1 to 2 + 2^-10", from(1.0, 2.0 + 0x1p-10)},
      {"1 to 2 + 2^-10, the last 20 from 2", crowded(1.0, 2.0 + 0x1p-10, 2.0, 20)},
      {"1 to 2 - 2^-12, the last 10 from 2 - 2^-10",
       crowded(1.0, 2.0 - 0x1p-12, 2.0 - 0x1p-10, 10)},
      {"-2 - 2^-10 to -1, the last 20 from -1 - 2^-10",
       crowded(-2.0 - 0x1p-10, -1.0, -1.0 - 0x1p-10, 20)},
      {"1 to 2 - 2^-10", from(1.0, 2.0 - 0x1p-10)},
      {"1 to 2 - 2^-20", from(1.0, 2.0 - 0x1p-20)},
      {"1 to 2", from(1.0, 2.0)},
      {"1 to the double after 2", from(1.0, std::nextafter(2.0, 3.0))},
      {"1 to 2.5", from(1.0, 2.5)},
      {"0.75 to 2.01", from(0.75, 2.01)},
      {"1 to 4 + 2^-20", from(1.0, 4.0 + 0x1p-20)},
      {"-2.001 to -1", from(-2.001, -1.0)},
      {"-1 to 1.001", from(-1.0, 1.001)},
      {"2^1023 to the largest double", from(0x1p1023, DBL_MAX)},
      {"2^-1022 to 2^-1021 + 2^-1070", from(0x1p-1022, 0x1p-1021 + 0x1p-1070)},
      {"1 to 2 + 2^-10, the last two tied",
       [](int32_t j) { return j >= GridSize - 1 ? 2.0 + 0x1p-10 : 1.0 + (j - 1) / 998.0; }},
      {"1 to 2, then one point at 2 + 2^-50",
       [](int32_t j) { return j == GridSize ? 2.0 + 0x1p-50 : 1.0 + (j - 1) / 998.0; }},
  };
  for (const Shape& shape : shapes) CompareEverywhere(shape);
}

TEST_F(GridShapesTest, ZerosOfBothSigns) {
  const Shape shapes[] = {
      {"-999 .. -2, then -0, -0", [](int32_t j) { return j >= 999 ? -0.0 : j - 1000.0; }},
      {"-999 .. -2, then +0, -0",
       [](int32_t j) { return j == 1000 ? -0.0 : (j == 999 ? 0.0 : j - 1000.0); }},
      {"-999 .. -2, then -0, +0",
       [](int32_t j) { return j == 1000 ? 0.0 : (j == 999 ? -0.0 : j - 1000.0); }},
      {"-0, +0, then 1 .. 998", [](int32_t j) { return j == 1 ? -0.0 : j - 2.0; }},
      {"+0, -0, then 1 .. 998", [](int32_t j) { return j == 2 ? -0.0 : j - 2.0; }},
      {"-499 .. -1, -0, +0, -0, 1 ..",
       [](int32_t j) { return j == 500 || j == 502 ? -0.0 : (j == 501 ? 0.0 : j - 501.0); }},
      {"all zeros, the signs alternating", [](int32_t j) { return j % 2 == 0 ? 0.0 : -0.0; }},
      {"-0 only", [](int32_t) { return -0.0; }},
      {"below zero, up to -0, then down again",
       [](int32_t j) { return j == 500 ? -0.0 : -std::abs(j - 500.0); }},
      {"subnormals around the zeros",
       [](int32_t j) { return j == 500 ? -0.0 : (j - 500) * 0x1p-1074; }},
  };
  for (const Shape& shape : shapes) CompareEverywhere(shape);
}

// x equal to GridX[1000] takes GridY[1000] without the scan, even where the scan would stop at
// an earlier point of the same x.
TEST_F(GridShapesTest, LastGridXGivesTheLastYAsItStands) {
  const Shape shapes[] = {
      {"ascending", [](int32_t j) { return j * 0.5; }},
      {"the last two tied", [](int32_t j) { return j == GridSize ? 999.0 : j * 1.0; }},
      {"the last three tied", [](int32_t j) { return j >= 998 ? 998.0 : j * 1.0; }},
      {"up to 1000, then down to 0 and up to 500",
       [](int32_t j) { return j <= 500 ? 2.0 * j : j - 500.0; }},
      {"the last below an earlier maximum",
       [](int32_t j) { return j == GridSize ? 7.0 : j * 1.0; }},
      {"ending in -0, queried with +0",
       [](int32_t j) { return j == GridSize ? -0.0 : j - 1000.0; }},
      {"the first and the last alike",
       [](int32_t j) { return j == 1 || j == GridSize ? 5.0 : j * 0.001 + 5; }},
  };
  for (const Shape& shape : shapes) {
    CompareEverywhere(shape);
    const double last = store.Grid.GridX[GridSize];
    for (double x : {last, last == 0 ? -last : last}) {
      const double expected =
          last == store.Grid.GridX[1] ? store.Grid.GridY[1] : store.Grid.GridY[GridSize];
      EXPECT_EQ(InterpolateReference(store.Grid, x), expected) << shape.name;
    }
  }
}

}  // namespace
}  // namespace curves
