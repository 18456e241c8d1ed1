#include "runtime/TopLevel.h"

#include "input/TextFile.h"
#include "run/RunDriver.h"
#include "runtime/FailureReport.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"

namespace curves {

namespace {

// Standard output: a TextFile with an empty name, opened on its first write. Only the failure
// report writes to it.
TextFile StandardOutput;

// Writes out what standard output still holds. A failure here is ignored: the status stays.
int ExitSequence(int status) {
  CloseFile(StandardOutput);
  LastIoCode = 0;
  return status;
}

}  // namespace

int RunUnderTopLevelHandler(void (*body)()) {
  InitNumericEnvironment();
  BindFileName(StandardOutput, "");
  // The first use of the thread's I/O code; where thread storage is emulated (MinGW) it is
  // allocated here, before the run, rather than at the run's first file operation.
  LastIoCode = 0;
  try {
    body();
  } catch (const Exception& error) {
    // Nothing of the run is cleaned up on the way here: open files are neither flushed nor
    // closed, and keep only the blocks already handed to the platform.
    InitNumericEnvironment();
    LastIoCode = 0;
    ReportFailure(error, error.Address(), StandardOutput);
    return ExitSequence(1);
  }
  return ExitSequence(0);
}

int RunProgram() { return RunUnderTopLevelHandler(RunDriver); }

}  // namespace curves
