// A case that only the native build can show: the report's offset resolved against the
// executable's debug information.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "Process.h"
#include "Target.h"

namespace curves::end_to_end {
namespace {

class NativeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = AvailableTargets().front();
    ResetDataDirectory(target_);
  }
  void TearDown() override { CleanUp(target_); }

  Target target_;
};

TEST_F(NativeTest, ReportOffsetResolvesToTheFailingFunction) {
  ProcessResult result = target_.Run();  // the sample file is missing
  std::smatch match;
  ASSERT_TRUE(std::regex_search(result.standardOutput, match, std::regex(" at ([0-9A-F]{8,})\\.")))
      << result.standardOutput;
  std::string command = "addr2line -f -C -e '" + target_.command[0] + "' 0x" + match[1].str();
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512] = {};
  ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
  pclose(pipe);
  EXPECT_NE(std::string(line).find("curves::ReadInputFiles"), std::string::npos) << line;
}

}  // namespace
}  // namespace curves::end_to_end
