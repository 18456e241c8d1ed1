#pragma once

namespace curves {

// Reads the sample file (count, then the points) and the reference file (1,000 points) into
// the store, one after the other through one TextFile, and determines SampleMax.
void ReadInputFiles();

}  // namespace curves
