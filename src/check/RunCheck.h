#pragma once
// The rest of a run after its input step, on the checker's own store: the run's own difference
// pass, statistics and result writers with their fault checks, the writers handing their bytes
// to a sink instead of the files. Where a run would create a result file, the checker asks
// whether the creation would succeed, and opens nothing for writing.

#include <cstdint>

#include "check/CheckFiles.h"
#include "check/InputCheck.h"

namespace curves::check {

// True when the run would complete. A failure is added to `result`: the point (entry and the
// line of its x), the values involved and the run's own message. With `sink` null the
// result files' bytes are dropped.
bool CheckComputation(InputValues& values, CheckResult& result, const ResultSink* sink);

// The code a run's creation of the result file `path` would meet, with why in `reason`: 5 for
// a directory, a file that cannot be written, or one of the input files under another name.
int32_t PredictCreation(const char* path, std::string& reason);

// The shortest text that reads back as `value`: "1.5", "1e-30", "-0", "inf".
std::string Shortest(double value);
// The same text made with printf and strtod, for a standard library without the shortest form
// of a double.
std::string ShortestByPrintf(double value);

}  // namespace curves::check
