#include <gtest/gtest.h>

#include "runtime/NumericEnvironment.h"

// Every test runs under the program's own numeric environment.
int main(int argc, char** argv) {
  curves::InitNumericEnvironment();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
