#pragma once
// The four result files, in their order: statistics, comma-separated differences,
// blank-separated differences, grid-index table. Each is created anew, written line by line
// and closed; CheckIo follows the creation, every line and the close, so the first failure
// raises EInOutError with the file left as far as its whole 128-byte blocks reached.

#include "text/TextFile.h"
#include "number/RealForm.h"
#include "run/RunData.h"
#include "runtime/OneBasedArray.h"

namespace curves {

// CSTAT: PointCount, Mean, StdDev, one per line, through the statistics file's own TextFile.
// Example: 2, 0.5, 0.25 give "2", " 5.00000000000000E-0001", " 2.50000000000000E-0001".
void WriteStatisticsFile(TextFile& file, const RunData& store);

// The blank-separated table repeats the numbers of the comma-separated one, row by row. Each
// form is made once, while the first table is written, and kept for the second: a form is a
// function of the value alone, and the store does not change in between. A run that stops
// inside the first table never reaches the second.
struct RowForms {
  char SampleX[RealFormWidth];
  char Difference[RealFormWidth];
};
struct DifferenceForms {
  OneBasedArray<RowForms, SampleCapacity> Rows;
};

// FD1: the line PointCount, then per point x "," difference; then FD2 without a count line,
// per point x, two blanks, difference. Both through the TextFile shared with the inputs.
// Example lines for x = 1 and a difference of -2.5:
// " 1.00000000000000E+0000,-2.50000000000000E+0000" and
// " 1.00000000000000E+0000  -2.50000000000000E+0000".
void WriteDifferenceTables(TextFile& file, const RunData& store, DifferenceForms& forms);

// FD3: counts the points inside the grid's range into InRangeCount (with overflow
// detection), writes it, then for each such point in order sets GridIndex[i] to the nearest
// grid index and writes "index  level", e.g. "3  498".
void WriteGridIndexTable(TextFile& file, RunData& store);

}  // namespace curves
