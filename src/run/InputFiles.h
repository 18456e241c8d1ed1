#pragma once

#include "text/TextFile.h"
#include "run/RunData.h"

namespace curves {

// Reads the sample file (count, then the points) and the reference file (1,000 points) into
// the store, one after the other through `file`, and determines SampleMax. Failures are raised
// by CheckIo after each statement (open, count line, each entry line, close) and by the store
// of a real too large for 64 bits (EOverflow).
void ReadInputFiles(TextFile& file, RunData& store);

}  // namespace curves
