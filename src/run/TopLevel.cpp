#include "run/TopLevel.h"

#include "text/TextWriter.h"
#include "runtime/FailureReport.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"

namespace curves {

namespace {

// The report's text, then CR LF; it goes out at the line end on a console, else at the exit
// sequence. One attempt: when the text cannot be written, neither is its line end (which would
// open standard output a second time), and the failure is not reported again.
void ReportFailure(const Exception& error, TextFile& out) {
  char text[ReportCapacity];
  int32_t length = ComposeFailureReport(error, error.Address(), text);
  WriteText(out, text, length);
  if (LastIoCode == 0) WriteLine(out);
}

// Writes out what standard output still holds. A failure here is ignored: the status stays.
int ExitSequence(TextFile& standardOutput, int status) {
  CloseFile(standardOutput);
  LastIoCode = 0;
  return status;
}

}  // namespace

int RunUnderTopLevelHandler(RunState& run, RunBody body) {
  InitNumericEnvironment();
  TextFile& standardOutput = run.StandardOutput;
  // Before any file is opened, so that none can take the place of a standard descriptor. If
  // one cannot be made safe, a report could land in a result file: the run writes nothing.
  if (FileLayer(standardOutput).PrepareProcess() != 0) return 1;
  BindFileName(standardOutput, "");
  try {
    body(run);
  } catch (const Exception& error) {
    // Nothing of the run is cleaned up on the way here: open files are neither flushed nor
    // closed, and keep only the blocks already handed to the platform.
    InitNumericEnvironment();
    LastIoCode = 0;
    ReportFailure(error, standardOutput);
    return ExitSequence(standardOutput, 1);
  }
  return ExitSequence(standardOutput, 0);
}

}  // namespace curves
