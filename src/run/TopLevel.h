#pragma once
// The process around the run: the numeric environment, the one top-level handler that turns the
// first failure into the two-line report on standard output, and the exit sequence.

#include "run/RunDriver.h"

namespace curves {

using RunBody = void (*)(RunState& run);

// Runs `body` on `run` under the handler and gives the exit status: 0 when it completes, 1
// after a failure report. The exit sequence (standard output written out) runs either way;
// the run's own files are neither flushed nor closed. When the process cannot be made ready
// (a standard descriptor left unsafe), nothing runs or is written and the status is 1.
int RunUnderTopLevelHandler(RunState& run, RunBody body);

}  // namespace curves
