#include "run/RunDriver.h"

#include "input/InputFiles.h"
#include "output/ResultFiles.h"
#include "run/Statistics.h"

namespace curves {

void RunDriver() {
  ReadInputFiles();
  RunDifferencePass();
  ComputeMean();
  ComputeSpread();
  ComputeStdDev();
  WriteStatisticsFile();
  WriteDifferenceTables();
  WriteGridIndexTable();
}

}  // namespace curves
