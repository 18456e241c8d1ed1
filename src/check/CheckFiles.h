#pragma once
// The file layers of curves-check. Input files are read through the run's directory's layer
// (the native one, or another that a caller names), with every byte the layer delivers shown
// to a SourceText on its way to the reader. Result files are never opened: a run's writers
// work on a layer that takes their bytes and, for --dump, passes them on.

#include <cstdint>

#include "check/SourceText.h"
#include "platform/FileCalls.h"

namespace curves::check {

// The directory that is checked, where it is not the file system's: the layer its inputs are
// read from, and the code a run's creation of a result file there would meet (0: it succeeds).
struct CheckedDirectory {
  const platform::FileCalls* inputs;
  int32_t (*PredictCreation)(const char* path);
};
// For this thread's checks from now on; null: the file system's directory.
void CheckIn(const CheckedDirectory* directory);
const CheckedDirectory* CheckedIn();

// The inputs' layer, feeding what it reads to `source` (null: to nobody).
const platform::FileCalls& TappedInputCalls();
void TapInto(SourceText* source);

// Where the writes of a run's result files go instead of the files: the creation gives the code
// a run's creation would meet (0 when it would succeed); then the bytes; then the close.
struct ResultSink {
  int32_t (*Create)(const char* path);
  void (*Write)(const unsigned char* bytes, int32_t count);
  void (*Close)();
};
const platform::FileCalls& ResultSinkCalls();
void SinkInto(const ResultSink* sink);

}  // namespace curves::check
