#include "run/InputFiles.h"

#include "grid/GridLookup.h"
#include "text/TextReader.h"
#include "platform/DataDirectory.h"
#include "run/RunData.h"
#include "runtime/Compiler.h"
#include "runtime/Errors.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"

namespace curves {

// The first entry stays on ties (strict comparison), so of -0 and 0 the first sign is kept.
void DetermineSampleMax(RunData& store) {
  store.SampleMax = store.SampleY[1];
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    if (Extended(store.SampleY[i]) > Extended(store.SampleMax)) store.SampleMax = store.SampleY[i];
  }
}

void ReadInputFiles(TextFile& file, RunData& store) {
  BindFileName(file, SampleFilePath);
  OpenForReading(file);
  CheckIo();

  store.PointCount = ReadInteger(file);
  if (!IsValidPointCount(store.PointCount)) LastIoCode = IoCode::InvalidNumber;
  ReadLine(file);
  CheckIo();

  const int32_t count = store.PointCount;
  for (int32_t i = 1; i <= count; ++i) {
    // Each real is stored as soon as it is read: a value too large for 64 bits raises
    // EOverflow before the next token is read.
    ReadEntryLine(file, store.SampleX[i], store.SampleY[i]);
    CheckIoPending();
  }
  CloseFile(file);
  CheckIo();

  BindFileName(file, ReferenceFilePath);
  OpenForReading(file);
  CheckIo();
  for (int32_t j = 1; j <= GridSize; ++j) {
    ReadEntryLine(file, store.Grid.GridX[j], store.Grid.GridY[j]);
    CheckIoPending();
  }
  CloseFile(file);
  CheckIo();
  IndexGrid(store.Grid);

  DetermineSampleMax(store);
}

}  // namespace curves
