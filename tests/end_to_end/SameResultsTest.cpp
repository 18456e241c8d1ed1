// Every other build against the native one on the full example data: the same exit status, the
// same standard output and the same four result files, byte for byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Process.h"
#include "Target.h"

namespace curves::end_to_end {
namespace {

std::vector<Target> OtherTargets() {
  std::vector<Target> targets = AvailableTargets();
  targets.erase(targets.begin());
  return targets;
}

class SameResultsTest : public ::testing::TestWithParam<Target> {
 protected:
  void SetUp() override {
    native_ = AvailableTargets().front();
    other_ = GetParam();
    ResetDataDirectory(native_);
    ResetDataDirectory(other_);
  }
  void TearDown() override {
    CleanUp(native_);
    CleanUp(other_);
  }

  Target native_;
  Target other_;
};

TEST_P(SameResultsTest, ExampleData) {
  for (const char* input : {"VeltoOutC.txt", "VeltoOutB.txt"}) {
    std::string bytes = ReadFileBytes(std::string(CURVES_EXAMPLE_DATA) + input);
    ASSERT_GT(bytes.size(), 1000u) << input;
    WriteFileBytes(native_.dataDir + input, bytes);
    WriteFileBytes(other_.dataDir + input, bytes);
  }
  ProcessResult native = native_.Run();
  ProcessResult other = other_.Run();
  EXPECT_EQ(native.exitStatus, 0);
  EXPECT_EQ(other.exitStatus, native.exitStatus);
  EXPECT_EQ(other.standardOutput, native.standardOutput);
  for (const char* result : {"CSTAT.txt", "FD1.txt", "FD2.txt", "FD3.txt"}) {
    std::string expected = ReadFileBytes(native_.dataDir + result);
    EXPECT_FALSE(expected.empty()) << result;
    // Not EXPECT_EQ on the whole text: half a megabyte of it would drown the log.
    std::string actual = ReadFileBytes(other_.dataDir + result);
    std::size_t differ = 0;
    while (differ < expected.size() && differ < actual.size() && expected[differ] == actual[differ])
      ++differ;
    EXPECT_TRUE(actual == expected)
        << result << ": " << actual.size() << " bytes against " << expected.size()
        << ", first difference at byte " << differ << ": \""
        << actual.substr(differ > 40 ? differ - 40 : 0, 80) << "\" against \""
        << expected.substr(differ > 40 ? differ - 40 : 0, 80) << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, SameResultsTest, ::testing::ValuesIn(OtherTargets()),
                         [](const ::testing::TestParamInfo<Target>& p) { return p.param.name; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SameResultsTest);

}  // namespace
}  // namespace curves::end_to_end
