#pragma once

#include "input/TextFile.h"

namespace curves {

// Reads the sample file (count, then the points) and the reference file (1,000 points) into
// the store, one after the other through SharedTextFile(), and determines SampleMax. Failures
// are raised by CheckIo after each statement (open, count line, each entry line, close) and by
// the store of a real too large for 64 bits (EOverflow).
void ReadInputFiles();

// The one TextFile that serves both input files and, after them, the result files that the
// statistics file's own TextFile does not. Static storage: it exists, closed, for the whole
// process, and at most one of its files is open at a time.
TextFile& SharedTextFile();

}  // namespace curves
