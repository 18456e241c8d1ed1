// Cases that only the native build can show: another process's lock, and the report's offset
// resolved against the executable's debug information.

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
    for (Target& t : AvailableTargets()) {
      if (t.name == "Native") target_ = t;
    }
    ASSERT_FALSE(target_.command.empty()) << "CURVES_BINARY names no program to test";
    ResetDataDirectory(target_);
  }
  void TearDown() override { RemoveTree(target_.workDir); }

  Target target_;
};

TEST_F(NativeTest, SampleFileHeldByAnotherProcess) {
  WriteFileBytes(target_.dataDir + "VeltoOutC.txt", "1\r\n1 1\r\n");
  ExclusiveLock lock(target_.dataDir + "VeltoOutC.txt");
  ProcessResult result = target_.Run();
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(std::regex_search(result.standardOutput, std::regex("\nI/O error 32\\.\r\n$")))
      << result.standardOutput;
}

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
