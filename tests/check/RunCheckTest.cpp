// The checker's computation in process, on a store no reader makes.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "check/InputCheck.h"
#include "check/RunCheck.h"
#include "runtime/NumericEnvironment.h"

namespace curves::check {
namespace {

// A y that cannot be ordered stops the computation before its first step, with the error
// said once, and never as a run that completes.
TEST(CurvesCheckComputationTest, StoreThatCannotBeOrderedStopsTheCheck) {
  InitNumericEnvironment();
  auto values = std::make_unique<InputValues>();
  RunData& store = values->run.Store;
  store.PointCount = 2;
  store.SampleX[1] = 1;
  store.SampleY[1] = 1;
  store.SampleX[2] = 2;
  store.SampleY[2] = std::numeric_limits<double>::quiet_NaN();
  CheckResult result;
  EXPECT_FALSE(CheckComputation(*values, result, nullptr));
  ASSERT_EQ(result.findings.size(), 1u);
  EXPECT_EQ(result.findings[0].severity, Severity::Error);
  EXPECT_EQ(result.findings[0].text.rfind("the grid cannot be indexed", 0), 0u)
      << result.findings[0].text;
}

}  // namespace
}  // namespace curves::check
