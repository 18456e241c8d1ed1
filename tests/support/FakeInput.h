#pragma once
// Input tests run on the fake file calls with a zero-filled store and no pending code.

#include <string>

#include "support/FakeFiles.h"
#include "support/StoreTest.h"

namespace curves::testing {

class FakeInputTest : public StoreTest {
 protected:
  FakeFiles fake;
  FakeFilesScope scope{fake, run};
};

}  // namespace curves::testing
