/*
 * Runs the steps in a fixed order, later ones working on what earlier ones left in the store.
 */
#include "run/RunDriver.h"

#include "run/InputFiles.h"
#include "run/ResultFiles.h"
#include "run/Statistics.h"

namespace curves {

RunState& ProcessRunState() {
  static constinit RunState state{};
  return state;
}

void RunDriver(RunState& run) {
  RunData& store = run.Store;
  ReadInputFiles(run.SharedFile, store);
  RunDifferencePass(store);
  ComputeMean(store);
  ComputeSpread(store);
  ComputeStdDev(store);
  WriteStatisticsFile(run.StatisticsFile, store);
  WriteDifferenceTables(run.SharedFile, store, run.Forms);
  // Takes its in-range test from the ScanIndex entries that RunDifferencePass stored.
  WriteGridIndexTable(run.SharedFile, store);
}

}  // namespace curves
