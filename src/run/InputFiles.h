#pragma once

#include <cstdint>

#include "text/TextFile.h"
#include "run/RunData.h"

namespace curves {

// A count the per-sample arrays can hold. Any other count, a negative one too, is no valid
// count: the run stores 106 at the count's statement and ends at its check, before any point
// is read. curves-check applies the same rule.
inline bool PointCountFits(int32_t count) { return count >= 0 && count <= SampleCapacity; }

// Reads the sample file (count, then the points) and the reference file (1,000 points) into
// the store, one after the other through `file`, and determines SampleMax. Failures are raised
// by CheckIo after each statement (open, count line, each entry line, close) and by the store
// of a real too large for 64 bits (EOverflow).
void ReadInputFiles(TextFile& file, RunData& store);

}  // namespace curves
