/*
 * Holds one run as a table of eight steps and walks it in order. The steps hand nothing to each
 * other directly: each works on what earlier ones left in the RunState, so the order matters. The
 * spread needs the mean, and the grid index table needs the ScanIndex entries of the difference
 * pass.
 */
#include "run/RunDriver.h"

#include "run/InputFiles.h"
#include "run/ResultFiles.h"
#include "run/Statistics.h"

namespace curves {

RunState& ProcessRunState() {
  // constinit makes the build fail if this state ever needed code to run at start-up; being static
  // also keeps its 10,000-entry arrays off the stack.
  static constinit RunState state{};
  return state;
}

// The shared file takes both input files and then FD1 to FD3 in turn; the statistics file has
// one of its own.
constexpr RunStep RunSteps[RunStepCount] = {
    {.name = "reading the input files",
     .kind = StepKind::Reading,
     .make = [](RunState& run) { ReadInputFiles(run.SharedFile, run.Store); },
     .file = nullptr},
    {.name = "the difference pass",
     .kind = StepKind::DifferencePass,
     .make = [](RunState& run) { RunDifferencePass(run.Store); },
     .file = nullptr},
    {.name = "the mean",
     .kind = StepKind::Statistic,
     .make = [](RunState& run) { ComputeMean(run.Store); },
     .file = nullptr},
    {.name = "the spread",
     .kind = StepKind::Statistic,
     .make = [](RunState& run) { ComputeSpread(run.Store); },
     .file = nullptr},
    {.name = "the standard deviation",
     .kind = StepKind::Statistic,
     .make = [](RunState& run) { ComputeStdDev(run.Store); },
     .file = nullptr},
    {.name = "the statistics file",
     .kind = StepKind::Writing,
     .make = [](RunState& run) { WriteStatisticsFile(run.StatisticsFile, run.Store); },
     .file = &RunState::StatisticsFile},
    {.name = "the difference tables",
     .kind = StepKind::Writing,
     .make = [](RunState& run) { WriteDifferenceTables(run.SharedFile, run.Store, run.Forms); },
     .file = &RunState::SharedFile},
    {.name = "the grid index table",
     .kind = StepKind::Writing,
     .make = [](RunState& run) { WriteGridIndexTable(run.SharedFile, run.Store); },
     .file = &RunState::SharedFile},
};

void RunDriver(RunState& run) {
  // An exception from a step skips all later ones: one raised in the mean leaves no result file
  // created.
  for (const RunStep& step : RunSteps) step.make(run);
}

}  // namespace curves
