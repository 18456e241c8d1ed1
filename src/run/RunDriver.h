#pragma once
// The fixed sequence of one run and the state it owns: the store, the two TextFiles (one for
// the statistics file; one shared by both input files and the other three result files, which
// take it in turn), standard output, for the failure report, and the real forms that the two
// difference tables share.

#include "text/TextFile.h"
#include "run/ResultFiles.h"
#include "run/RunData.h"

namespace curves {

// Zero-filled, every part is as a run starts: the store empty, the files never named and on
// the native file layer.
struct RunState {
  RunData Store;
  TextFile SharedFile;
  TextFile StatisticsFile;
  TextFile StandardOutput;
  DifferenceForms Forms;
};

// The state of the process's one run: static, zero-filled before the program starts.
RunState& ProcessRunState();

// Reads both input files, runs the difference pass and the statistics, and writes the four
// result files, all on `run`. Any failure is raised and not caught here.
void RunDriver(RunState& run);

}  // namespace curves
