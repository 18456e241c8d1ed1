#include "output/ResultFiles.h"

#include "grid/GridLookup.h"
#include "output/RealForm.h"
#include "output/TextWriter.h"
#include "platform/DataDirectory.h"
#include "run/RunData.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"
#include "runtime/OneBasedArray.h"

namespace curves {

namespace {

constexpr char ColumnGap[] = "  ";
constexpr int32_t ColumnGapLength = 2;

// The blank-separated table repeats the numbers of the comma-separated one, row by row. Each
// form is made once, while the first table is written, and kept here for the second: the
// forms are a function of the value alone and the store does not change in between. A run
// that stops inside the first table never reaches the second.
struct RowForms {
  char SampleX[RealFormWidth];
  char Difference[RealFormWidth];
};
OneBasedArray<RowForms, SampleCapacity> Forms;

}  // namespace

void WriteStatisticsFile(TextFile& file, const RunData& store) {
  BindFileName(file, StatisticsFilePath);
  CreateForWriting(file);
  CheckIo();
  WriteInteger(file, store.PointCount);
  WriteLine(file);
  CheckIo();
  // The full extended values: they are never rounded to 64 bits.
  WriteReal(file, store.Mean);
  WriteLine(file);
  CheckIo();
  WriteReal(file, store.StdDev);
  WriteLine(file);
  CheckIo();
  CloseFile(file);
  CheckIo();
}

void WriteDifferenceTables(TextFile& file, const RunData& store) {
  BindFileName(file, CommaTablePath);
  CreateForWriting(file);
  CheckIo();
  WriteInteger(file, store.PointCount);
  WriteLine(file);
  CheckIo();
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    RowForms& row = Forms[i];
    FormatReal(store.SampleX[i], row.SampleX);
    FormatReal(store.Difference[i], row.Difference);
    WriteRealForm(file, row.SampleX);
    WriteChar(file, ',');
    WriteRealForm(file, row.Difference);
    WriteLine(file);
    CheckIo();
  }
  CloseFile(file);
  CheckIo();

  BindFileName(file, BlankTablePath);
  CreateForWriting(file);
  CheckIo();
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    const RowForms& row = Forms[i];
    WriteRealForm(file, row.SampleX);
    WriteText(file, ColumnGap, ColumnGapLength);
    WriteRealForm(file, row.Difference);
    WriteLine(file);
    CheckIo();
  }
  CloseFile(file);
  CheckIo();
}

void WriteGridIndexTable(TextFile& file, RunData& store) {
  BindFileName(file, GridIndexTablePath);
  CreateForWriting(file);
  CheckIo();

  // Counted before the header, which holds it; the rows below then match it one for one.
  store.InRangeCount = 0;
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    if (InGridRange(store.Grid, store.SampleX[i])) store.InRangeCount = GuardedAdd32(store.InRangeCount, 1);
  }
  WriteInteger(file, store.InRangeCount);
  WriteLine(file);
  CheckIo();

  for (int32_t i = 1; i <= store.PointCount; ++i) {
    if (!InGridRange(store.Grid, store.SampleX[i])) continue;
    store.GridIndex[i] = NearestGridIndex(store.Grid, store.SampleX[i]);
    WriteInteger(file, store.GridIndex[i]);
    WriteText(file, ColumnGap, ColumnGapLength);
    WriteInteger(file, store.Level[i]);
    WriteLine(file);
    CheckIo();
  }
  CloseFile(file);
  CheckIo();
}

}  // namespace curves
