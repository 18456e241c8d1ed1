// Times each stage of a full run at the largest size (10,000 points against 1,000 grid points)
// over repeated runs, in the working directory's fixed directory. Prints the fastest and the
// median time of each stage.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <memory>

#include "run/InputFiles.h"
#include "run/ResultFiles.h"
#include "run/RunDriver.h"
#include "run/Statistics.h"
#include "runtime/Errors.h"
#include "runtime/NumericEnvironment.h"

namespace {

using Clock = std::chrono::steady_clock;

// One row of the printed table. Taking the whole RunState gives every stage the same signature,
// and seconds gains one entry per repeat.
struct Stage {
  const char* name;
  void (*run)(curves::RunState&);
  std::vector<double> seconds;
};

void Reading(curves::RunState& run) { curves::ReadInputFiles(run.SharedFile, run.Store); }
void DifferencePass(curves::RunState& run) { curves::RunDifferencePass(run.Store); }
// The three calls are timed as one stage, so the table shows only their combined time.
void Statistics(curves::RunState& run) {
  curves::ComputeMean(run.Store);
  curves::ComputeSpread(run.Store);
  curves::ComputeStdDev(run.Store);
}
void StatisticsFile(curves::RunState& run) {
  curves::WriteStatisticsFile(run.StatisticsFile, run.Store);
}
// One call writes both tables, so FD1 and FD2 share a single row.
void CommaAndBlankTables(curves::RunState& run) {
  curves::WriteDifferenceTables(run.SharedFile, run.Store, run.Forms);
}
void GridIndexTable(curves::RunState& run) {
  curves::WriteGridIndexTable(run.SharedFile, run.Store);
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = argc > 1 ? std::atoi(argv[1]) : 20;
  curves::InitNumericEnvironment();
  // Array order is run order: the stages of a repeat share one RunState, and later ones work on
  // the Store that reading filled.
  Stage stages[] = {
      {"reading", Reading, {}},
      {"difference pass", DifferencePass, {}},
      {"statistics", Statistics, {}},
      {"statistics file", StatisticsFile, {}},
      {"FD1 + FD2", CommaAndBlankTables, {}},
      {"grid-index table", GridIndexTable, {}},
  };
  // Declared outside the try block because the point count is taken from the last repeat's state
  // after the loop.
  auto run = std::make_unique<curves::RunState>();
  int32_t pointCount = 0;
  try {
    for (int r = 0; r < repeats; ++r) {
      *run = curves::RunState{};
      // The state is replaced before this loop, so the reset is in no stage's time.
      for (Stage& stage : stages) {
        auto start = Clock::now();
        stage.run(*run);
        // The clock is read while the argument is evaluated, before push_back runs, so growth of
        // the vector is not timed.
        stage.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      }
    }
  } catch (const curves::Exception& error) {
    std::fprintf(stderr, "run failed: %s: %s\n", error.Name(), error.Message());
    return 1;
  }
  pointCount = run->Store.PointCount;
  std::printf("%d runs, %d points against %d grid points\n", repeats, pointCount,
              curves::GridSize);
  std::printf("%-18s %12s %12s\n", "stage", "fastest ms", "median ms");
  double total = 0;
  for (Stage& stage : stages) {
    // Once sorted, the fastest time is at the front and the median at size / 2: with 20 repeats
    // that is index 10, the upper of the two middle values.
    std::sort(stage.seconds.begin(), stage.seconds.end());
    double median = stage.seconds[stage.seconds.size() / 2];
    total += median;
    std::printf("%-18s %12.3f %12.3f\n", stage.name, stage.seconds.front() * 1e3, median * 1e3);
  }
  // A sum of the stage medians, which can differ from the median of whole runs.
  std::printf("%-18s %12s %12.3f\n", "total (medians)", "", total * 1e3);
  return 0;
}
