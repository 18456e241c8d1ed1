// The command lines that the program answers instead of running: --version, --help and /? alone.
// Anything else runs the program exactly as with no arguments.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "Process.h"
#include "SmallExample.h"
#include "Target.h"

namespace curves::end_to_end {
namespace {

// Tells answered command lines from real runs by two signs: what the program prints and whether
// result files appear. Each test starts from a reset data directory with both input files in
// place, so a run has what it needs to leave results. RunWith then starts the target with extra
// arguments, and the tests look at its output and the directory.
class CommandLineTest : public ::testing::TestWithParam<Target> {
 protected:
  void SetUp() override {
    target_ = GetParam();
    ResetDataDirectory(target_);
    WriteFileBytes(target_.dataDir + "VeltoOutC.txt", SmallSample);
    WriteFileBytes(target_.dataDir + "VeltoOutB.txt", LinearReference());
  }
  void TearDown() override { CleanUp(target_); }
  ProcessResult RunWith(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = target_.command;
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProcess(command, target_.workDir, target_.environment);
  }
  // One file is enough for true, so false means that none of the four exists.
  bool AnyResultFile() const {
    for (const char* name : {"CSTAT.txt", "FD1.txt", "FD2.txt", "FD3.txt"}) {
      if (PathExists(target_.dataDir + name)) return true;
    }
    return false;
  }

  Target target_;
};

TEST_P(CommandLineTest, VersionAndHelpAnswerWithoutRunning) {
  ProcessResult version = RunWith({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // The whole output must match: "curves 1.2.3" and one line end pass, a further line fails.
  EXPECT_TRUE(
      std::regex_match(version.standardOutput, std::regex("curves [0-9]+\\.[0-9]+\\.[0-9]+\r?\n")))
      << version.standardOutput;
  for (const char* question : {"--help", "/?"}) {
    ProcessResult help = RunWith({question});
    EXPECT_EQ(help.exitStatus, 0) << question;
    EXPECT_NE(help.standardOutput.find("Usage: curves"), std::string::npos) << help.standardOutput;
    EXPECT_NE(help.standardOutput.find("VeltoOutC.txt"), std::string::npos);
  }
  // Nothing removes files between the three calls, so a result left by any of them shows here.
  EXPECT_FALSE(AnyResultFile());
}

TEST_P(CommandLineTest, AnyOtherCommandLineRuns) {
  // Two known switches together, a short form, and a known switch with one letter more.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--version", "--help"}, {"-v"}, {"--versions"}}) {
    // Otherwise the file of the previous round would satisfy the last check.
    RemoveTree(target_.dataDir + "CSTAT.txt");
    ProcessResult result = RunWith(arguments);
    EXPECT_EQ(result.exitStatus, 0) << arguments[0];
    EXPECT_EQ(result.standardOutput, "") << arguments[0];
    EXPECT_TRUE(PathExists(target_.dataDir + "CSTAT.txt")) << arguments[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, CommandLineTest, ::testing::ValuesIn(AvailableTargets()),
                         [](const ::testing::TestParamInfo<Target>& p) { return p.param.name; });
// Without this, GoogleTest reports a failure when the target list is empty.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CommandLineTest);

}  // namespace
}  // namespace curves::end_to_end
