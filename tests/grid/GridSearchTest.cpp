#include "grid/GridSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/MismatchLog.h"

namespace curves {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

using Column = std::vector<double>;  // GridX[1..1000] as [0..999]

// The oracle: the scan itself, from j = 1 up while x > GridX[j] and j < 1000.
int32_t ScanUpward(const Column& grid, double x) {
  int32_t j = 1;
  while (x > grid[static_cast<std::size_t>(j - 1)] && j < GridSearchSize) ++j;
  return j;
}

int32_t Searched(const Column& grid, double x) {
  RunningMaximum running;
  BuildRunningMaximum(std::span<const double, GridSearchSize>(grid.data(), GridSearchSize),
                      running);
  return UpwardScanIndex(running, x);
}

TEST(GridSearchTest, ExamplesOnSmallShapes) {
  Column ascending(GridSearchSize);
  for (int i = 0; i < GridSearchSize; ++i) ascending[static_cast<std::size_t>(i)] = i + 1;
  Column dip = ascending;
  dip[1] = 5.0;  // 1, 5, 3, 4, 5, 6, ...: index 3 and 4 lie below the maximum so far
  Column descending(GridSearchSize);
  for (int i = 0; i < GridSearchSize; ++i) descending[static_cast<std::size_t>(i)] = 1000 - i;
  Column constant(GridSearchSize, 7.0);
  Column zeros(GridSearchSize, 0.0);
  for (int i = 0; i < GridSearchSize; i += 2) zeros[static_cast<std::size_t>(i)] = -0.0;
  zeros[GridSearchSize - 1] = 1.0;
  Column infinite = ascending;
  infinite[0] = -Inf;
  infinite[500] = Inf;

  struct Case {
    const Column* grid;
    double x;
    int32_t index;
  };
  const Case cases[] = {
      {&ascending, 2.5, 3},      {&ascending, 2.0, 2},     {&ascending, 0.0, 1},
      {&ascending, 1.0, 1},      {&ascending, 999.5, 1000}, {&ascending, 5000.0, 1000},
      {&ascending, Inf, 1000},   {&ascending, -Inf, 1},    {&dip, 3.0, 2},
      {&dip, 5.5, 6},            {&descending, 500.0, 1},  {&descending, 1001.0, 1000},
      {&constant, 7.0, 1},       {&constant, 7.5, 1000},   {&zeros, 0.0, 1},
      {&zeros, -0.0, 1},         {&zeros, 0.5, 1000},      {&infinite, -Inf, 1},
      {&infinite, 600.0, 501},   {&infinite, Inf, 501},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScanUpward(*c.grid, c.x), c.index) << c.x;  // the table itself is right
    EXPECT_EQ(Searched(*c.grid, c.x), c.index) << c.x;
  }
}

// Grids of every shape the reader can deliver, each with a pool of queries around its values.
class Shapes {
 public:
  static constexpr int ShapeCount = 10;

  explicit Shapes(uint64_t seed) : random_(seed) {}

  Column Next(int shape) {
    Column grid(GridSearchSize);
    std::uniform_real_distribution<double> spread(-1e6, 1e6);
    for (double& g : grid) g = spread(random_);
    switch (shape % ShapeCount) {
      case 0:  // ascending
        std::sort(grid.begin(), grid.end());
        break;
      case 1:  // ascending with runs of ties
        std::sort(grid.begin(), grid.end());
        for (std::size_t i = 1; i < grid.size(); ++i) {
          if (random_() % 3 == 0) grid[i] = grid[i - 1];
        }
        break;
      case 2:  // unordered
        break;
      case 3:  // descending
        std::sort(grid.begin(), grid.end(), [](double a, double b) { return a > b; });
        break;
      case 4:  // constant
        std::fill(grid.begin(), grid.end(), grid[0]);
        break;
      case 5:  // mostly ascending with dips and jumps
        std::sort(grid.begin(), grid.end());
        for (int n = 0; n < 20; ++n) grid[Pick(grid.size())] = spread(random_);
        break;
      case 6:  // few distinct values, zeros of both signs among them
        for (double& g : grid) {
          const double values[] = {-0.0, 0.0, 1.0, -1.0, 2.5};
          g = values[random_() % 5];
        }
        if (random_() % 2 == 0) std::sort(grid.begin(), grid.end());
        break;
      case 7:  // infinities at random places of an ascending grid
        std::sort(grid.begin(), grid.end());
        for (int n = 0; n < 3; ++n) grid[Pick(grid.size())] = (random_() & 1) ? Inf : -Inf;
        break;
      case 8:  // a dense cluster between two far outliers: most slots share a few buckets
        for (double& g : grid) g = 1.0 + spread(random_) * 1e-12;
        std::sort(grid.begin(), grid.end());
        grid.front() = -1e300;
        grid.back() = 1e300;
        break;
      case 9:  // magnitudes over many binades around zero, subnormals among them
        for (double& g : grid) {
          const int binade = static_cast<int>(random_() % 2100) - 1074;
          g = std::ldexp(1.0 + static_cast<double>(random_() % 1000) / 1000, binade);
          if (random_() % 2 == 0) g = -g;
        }
        std::sort(grid.begin(), grid.end());
        break;
    }
    return grid;
  }

  // Grid values, their neighbours, midpoints of adjacent values, zeros, infinities and values
  // at random across and beyond the grid's span.
  double Query(const Column& grid) {
    const std::size_t i = Pick(grid.size());
    const double g = grid[i];
    switch (random_() % 8) {
      case 0:
      case 1:
        return g;
      case 2:
        return std::nextafter(g, Inf);
      case 3:
        return std::nextafter(g, -Inf);
      case 4:
        return i + 1 < grid.size() ? (g + grid[i + 1]) * 0.5 : g;
      case 5: {
        const double specials[] = {0.0, -0.0, Inf, -Inf, 2e6, -2e6};
        return specials[random_() % 6];
      }
      default:
        return std::uniform_real_distribution<double>(-1.2e6, 1.2e6)(random_);
    }
  }

 private:
  std::size_t Pick(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

  std::mt19937_64 random_;
};

// The grids that crowd an index keyed on value or on bit pattern alone, each as a curve over
// t in [0, 1]: the grid takes t = j / 999, the queries t at random, so they fall where the
// grid's points lie.
struct NamedShape {
  const char* name;
  double (*at)(double t);
};
const NamedShape HardShapes[] = {
    {"even from zero", [](double t) { return 9.99 * t; }},
    {"log-spaced", [](double t) { return std::pow(10.0, -3.0 + 6.0 * t); }},
    {"clustered",
     [](double t) {
       // Nine tenths of the points in [5, 5.01], the rest spread over [0, 10].
       if (t < 0.05) return 100.0 * t;
       if (t < 0.95) return 5.0 + 0.01 * (t - 0.05) / 0.9;
       return 5.01 + 4.99 * (t - 0.95) / 0.05;
     }},
    {"wide through zero", [](double t) { return 1e8 * (2 * t - 1) * (2 * t - 1) * (2 * t - 1); }},
};

Column GridOf(const NamedShape& shape) {
  Column grid(GridSearchSize);
  for (int j = 0; j < GridSearchSize; ++j) {
    grid[static_cast<std::size_t>(j)] = shape.at(static_cast<double>(j) / (GridSearchSize - 1));
  }
  return grid;
}

// Work per query: the index levels passed and the comparisons made, averaged and at worst,
// on each hard shape and on a partly unordered one (the even grid with one point in twenty
// moved up or down by up to a tenth of the range). The answers must be the scan's as well.
TEST(GridSearchTest, AboutOneComparisonPerQueryOnEveryShape) {
  std::mt19937_64 random(20261220);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Case {
    std::string name;
    Column grid;
    double (*at)(double t);
  };
  std::vector<Case> cases;
  for (const NamedShape& shape : HardShapes) cases.push_back({shape.name, GridOf(shape), shape.at});
  Column unordered = GridOf(HardShapes[0]);
  for (std::size_t j = 7; j < unordered.size(); j += 20) unordered[j] += (unit(random) - 0.5) * 2;
  cases.push_back({"partly unordered", unordered, HardShapes[0].at});

  constexpr int Queries = 20000;
  for (const Case& c : cases) {
    RunningMaximum running;
    BuildRunningMaximum(std::span<const double, GridSearchSize>(c.grid.data(), GridSearchSize),
                        running);
    const double low = c.grid.front();
    const double high = *std::max_element(c.grid.begin(), c.grid.end());
    int64_t levels = 0;
    int64_t probes = 0;
    int32_t worstLevels = 0;
    int32_t worstProbes = 0;
    for (int q = 0; q < Queries; ++q) {
      // On the shape's own curve, where its points crowd; evenly over its span; at a grid
      // value; and at the next double above or below one.
      const double g = c.grid[static_cast<std::size_t>(random() % GridSearchSize)];
      const double choices[] = {c.at(unit(random)), low + (high - low) * unit(random), g,
                                std::nextafter(g, (q & 4) != 0 ? Inf : -Inf)};
      const double x = choices[q % 4];
      int32_t queryLevels = 0;
      int32_t queryProbes = 0;
      const int32_t index = UpwardScanIndexCounted(running, x, queryLevels, queryProbes);
      ASSERT_EQ(index, ScanUpward(c.grid, x)) << c.name << ", x = " << x;
      levels += queryLevels;
      probes += queryProbes;
      worstLevels = std::max(worstLevels, queryLevels);
      worstProbes = std::max(worstProbes, queryProbes);
    }
    const double meanProbes = static_cast<double>(probes) / Queries;
    const double meanLevels = static_cast<double>(levels) / Queries;
    EXPECT_LE(meanProbes, 1.2) << c.name;
    EXPECT_LE(worstProbes, 3) << c.name;
    EXPECT_LE(meanLevels, 3.0) << c.name;
    EXPECT_LE(worstLevels, 4) << c.name;
    std::printf("%-18s %5.2f comparisons (at most %d), %4.2f levels (at most %d) per query\n",
                c.name.c_str(), meanProbes, worstProbes, meanLevels, worstLevels);
  }
}

// A cluster that nests as deep as the index goes: 2 - 2^-k for k = 1..52, each value half as
// far from 2 as the one before, then 2, 3, 4, ... At each level the last bucket takes all but
// about seven of the values left, so the nodes stop at the depth bound with about a dozen
// values in their last bucket, which is bisected. At every grid value and the doubles either
// side of it: the scan's answer, at least one comparison and no more than such a bisection
// takes (4), and no more index levels than the depth bound. The counts are those of each
// query alone, whatever the variables held before.
TEST(GridSearchTest, ADeepClusterStopsAtTheDepthBoundAndIsBisected) {
  Column grid(GridSearchSize);
  for (int j = 0; j < GridSearchSize; ++j) {
    grid[static_cast<std::size_t>(j)] = j < 52 ? 2.0 - std::ldexp(1.0, -(j + 1)) : j - 50;
  }
  RunningMaximum running;
  BuildRunningMaximum(std::span<const double, GridSearchSize>(grid.data(), GridSearchSize),
                      running);
  int32_t levels = -1;
  int32_t probes = -1;
  int32_t worstLevels = 0;
  int32_t worstProbes = 0;
  for (const double g : grid) {
    for (const double x : {std::nextafter(g, -Inf), g, std::nextafter(g, Inf)}) {
      ASSERT_EQ(UpwardScanIndexCounted(running, x, levels, probes), ScanUpward(grid, x))
          << "x = " << x;
      ASSERT_GE(probes, 1) << "x = " << x;
      ASSERT_GE(levels, 0) << "x = " << x;
      worstLevels = std::max(worstLevels, levels);
      worstProbes = std::max(worstProbes, probes);
    }
  }
  EXPECT_EQ(worstLevels, GridIndexDepth);
  EXPECT_EQ(worstProbes, 4);
}

#if CURVES_LONG_TESTS
constexpr int GridCount = 4000;
#else
constexpr int GridCount = 400;
#endif
constexpr int QueriesPerGrid = 5000;

TEST(GridSearchTest, SameIndexAsTheScanOnEveryGridShape) {
  Shapes shapes(20261220);
  testing::MismatchLog log;
  for (int n = 0; n < GridCount && !log.Full(); ++n) {
    const Column grid = shapes.Next(n);
    RunningMaximum running;
    BuildRunningMaximum(std::span<const double, GridSearchSize>(grid.data(), GridSearchSize),
                        running);
    for (int q = 0; q < QueriesPerGrid; ++q) {
      const double x = shapes.Query(grid);
      if (std::isnan(x)) continue;  // inf - inf in a midpoint; never a query in a run
      const int32_t expected = ScanUpward(grid, x);
      const int32_t actual = UpwardScanIndex(running, x);
      log.Check(actual == expected, [&] {
        return "grid shape " + std::to_string(n % Shapes::ShapeCount) +
               ", x = " + ::testing::PrintToString(x) + ": searched " + std::to_string(actual) +
               ", scan " + std::to_string(expected);
      });
    }
  }
}

}  // namespace
}  // namespace curves
