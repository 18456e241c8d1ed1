#pragma once
// curves-check --dump: what a run reads and writes, for tools that draw or compare a run
// without reading its files by rules of their own. Text lines, each a keyword and its fields:
//   result PATH            a result file as a run writes it, then its bytes in pieces:
//   data N                 followed by exactly N bytes;
//   end-result
//   count N LINE           the sample count and its line
//   sample I LINE X Y in|out   an entry, its x's line, the values as stored (shortest text
//                              that reads back exactly), and whether x is inside the grid
//   grid J LINE X Y
//   largest-y Y
//   end
// The results come first, as the run's writers produce them; the inputs once all is done.

#include "check/CheckFiles.h"
#include "check/InputCheck.h"

namespace curves::check {

// The sink that writes the result files' bytes to standard output.
const ResultSink& DumpSink();

// The inputs and the end line.
void DumpInputs(const InputValues& values);

}  // namespace curves::check
