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

// What a step of the run does, for a tool that makes the steps itself and tells where a run
// would stop and why.
enum class StepKind { Reading, DifferencePass, Statistic, Writing };

// One step of the run on its state: named as a finding names it ("the mean"), and for a
// writing step the file of `run` it writes.
struct RunStep {
  const char* name;
  StepKind kind;
  void (*make)(RunState& run);
  TextFile RunState::*file;  // null but for a writing step
};

// The run's steps in their order: the input files read, the difference pass, the mean, the
// spread, the standard deviation, the statistics file, the two difference tables, the grid
// index table.
inline constexpr int RunStepCount = 8;
extern const RunStep RunSteps[RunStepCount];

// Makes every step of RunSteps in turn on `run`. Any failure is raised and not caught here.
void RunDriver(RunState& run);

}  // namespace curves
