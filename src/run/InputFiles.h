#pragma once

#include <cstdint>

#include "text/TextFile.h"
#include "run/RunData.h"

namespace curves {

// Reads the sample file (count, then the points) and the reference file (1,000 points) into
// the store, one after the other through `file`, and determines SampleMax. Failures are raised
// by CheckIo after each statement (open, count line, each entry line, close) and by the store
// of a real too large for 64 bits (EOverflow).
void ReadInputFiles(TextFile& file, RunData& store);

// SampleMax from the SampleY that the store holds: the last step of ReadInputFiles, for a tool
// that fills the store by the same reads.
void DetermineSampleMax(RunData& store);

}  // namespace curves
