#include "output/ResultFiles.h"

#include "grid/GridLookup.h"
#include "input/InputFiles.h"
#include "output/TextWriter.h"
#include "platform/DataDirectory.h"
#include "run/RunData.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"

namespace curves {

namespace {

// Zero-filled: never named until the statistics file is bound.
TextFile StatisticsFile{};

constexpr char ColumnGap[] = "  ";
constexpr int32_t ColumnGapLength = 2;

}  // namespace

void WriteStatisticsFile() {
  TextFile& file = StatisticsFile;
  BindFileName(file, StatisticsFilePath);
  CreateForWriting(file);
  CheckIo();
  WriteInteger(file, Store.PointCount);
  WriteLine(file);
  CheckIo();
  // The full extended values: they are never rounded to 64 bits.
  WriteReal(file, Store.Mean);
  WriteLine(file);
  CheckIo();
  WriteReal(file, Store.StdDev);
  WriteLine(file);
  CheckIo();
  CloseFile(file);
  CheckIo();
}

void WriteDifferenceTables() {
  TextFile& file = SharedTextFile();

  BindFileName(file, CommaTablePath);
  CreateForWriting(file);
  CheckIo();
  WriteInteger(file, Store.PointCount);
  WriteLine(file);
  CheckIo();
  for (int32_t i = 1; i <= Store.PointCount; ++i) {
    WriteReal(file, Store.SampleX[i]);
    WriteChar(file, ',');
    WriteReal(file, Store.Difference[i]);
    WriteLine(file);
    CheckIo();
  }
  CloseFile(file);
  CheckIo();

  BindFileName(file, BlankTablePath);
  CreateForWriting(file);
  CheckIo();
  for (int32_t i = 1; i <= Store.PointCount; ++i) {
    WriteReal(file, Store.SampleX[i]);
    WriteText(file, ColumnGap, ColumnGapLength);
    WriteReal(file, Store.Difference[i]);
    WriteLine(file);
    CheckIo();
  }
  CloseFile(file);
  CheckIo();
}

void WriteGridIndexTable() {
  TextFile& file = SharedTextFile();
  BindFileName(file, GridIndexTablePath);
  CreateForWriting(file);
  CheckIo();

  // Counted before the header, which holds it; the rows below then match it one for one.
  Store.InRangeCount = 0;
  for (int32_t i = 1; i <= Store.PointCount; ++i) {
    if (InGridRange(Store.SampleX[i])) Store.InRangeCount = GuardedAdd32(Store.InRangeCount, 1);
  }
  WriteInteger(file, Store.InRangeCount);
  WriteLine(file);
  CheckIo();

  for (int32_t i = 1; i <= Store.PointCount; ++i) {
    if (!InGridRange(Store.SampleX[i])) continue;
    Store.GridIndex[i] = NearestGridIndex(Store.SampleX[i]);
    WriteInteger(file, Store.GridIndex[i]);
    WriteText(file, ColumnGap, ColumnGapLength);
    WriteInteger(file, Store.Level[i]);
    WriteLine(file);
    CheckIo();
  }
  CloseFile(file);
  CheckIo();
}

}  // namespace curves
