#pragma once
// A test that works on a run's state starts from a zero-filled one of its own (the files never
// named, on the native file layer) and no pending I/O code.

#include <gtest/gtest.h>

#include <memory>

#include "grid/GridLookup.h"
#include "run/RunDriver.h"
#include "runtime/IoCheck.h"

namespace curves::testing {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { LastIoCode = 0; }

  // GridX = 1, 2, ..., 1000 and GridY = scale * GridX.
  void FillLinearGrid(double scale) {
    for (int32_t j = 1; j <= GridSize; ++j) {
      store.Grid.GridX[j] = j;
      store.Grid.GridY[j] = scale * j;
    }
    IndexGrid(store.Grid);
  }

  // Value-initialised: all zero, as the program's static state starts.
  std::unique_ptr<RunState> state_ = std::make_unique<RunState>();
  RunState& run = *state_;
  RunData& store = run.Store;
  TextFile& file = run.SharedFile;  // the inputs' and FD1-FD3's
};

}  // namespace curves::testing
