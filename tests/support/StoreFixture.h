#pragma once
// A test that works on the process's one store starts from a zero-filled store and no pending
// I/O code.

#include <gtest/gtest.h>

#include "run/RunData.h"
#include "runtime/IoCheck.h"

namespace curves::testing {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Store = RunData{};
    LastIoCode = 0;
  }
  // GridX = 1, 2, ..., 1000 and GridY = scale * GridX.
  static void FillLinearGrid(double scale) {
    for (int32_t j = 1; j <= GridSize; ++j) {
      Store.GridX[j] = j;
      Store.GridY[j] = scale * j;
    }
  }
};

}  // namespace curves::testing
