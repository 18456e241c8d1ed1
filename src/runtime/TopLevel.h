#pragma once
// The process around the run: the numeric environment, the one top-level handler that turns the
// first failure into the two-line report, and the exit sequence.

namespace curves {

// Runs `body` under the handler. Returns the exit status: 0 when it completes, 1 after a
// failure report. The exit sequence (standard output written out and closed) runs either way.
int RunUnderTopLevelHandler(void (*body)());

// The program: RunDriver under the handler.
int RunProgram();

}  // namespace curves
