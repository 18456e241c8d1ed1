// The whole program, run as a process: exit status, standard output and result files.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "FileConditions.h"
#include "Process.h"
#include "SmallExample.h"
#include "Target.h"

namespace curves::end_to_end {
namespace {

// In the order in which the program creates them: the tests below find those before a failing file
// written and those after it untouched.
const char* const ResultNames[] = {"CSTAT.txt", "FD1.txt", "FD2.txt", "FD3.txt"};

// Runs each case once per target, in an empty data directory. target_ is a copy of the parameter
// because ResetDataDirectory fills in its directories and, for Wine, the lock that CleanUp
// releases.
class RunTest : public ::testing::TestWithParam<Target> {
 protected:
  void SetUp() override {
    target_ = GetParam();
    ResetDataDirectory(target_);
  }
  void TearDown() override { CleanUp(target_); }
  std::string Path(const std::string& name) const { return target_.dataDir + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    WriteFileBytes(Path(name), bytes);
  }
  std::string Get(const std::string& name) const { return ReadFileBytes(Path(name)); }
  // The reference is the full linear grid, y = 10x for x from 1 to 1000.
  void PutInputs(const std::string& sample) const {
    Put("VeltoOutC.txt", sample);
    Put("VeltoOutB.txt", LinearReference());
  }
  // Line 1 names the kind and module with an 8-digit (or longer) hex offset; line 2 the message.
  void ExpectReport(const ProcessResult& result, const std::string& kind,
                    const std::string& message) const {
    EXPECT_EQ(result.exitStatus, 1);
    // The module name is literal text, so its dots are escaped ("curves.exe" becomes
    // "curves\.exe"), whereas message is itself a pattern and callers escape their own. The first
    // line ends in a bare line feed, the second in CR LF.
    std::regex report("Exception " + kind + " in module " +
                      std::regex_replace(target_.moduleName, std::regex(R"(\.)"), R"(\.)") +
                      " at [0-9A-F]{8,}\\.\n" + message + "\r\n");
    // regex_match must cover the whole output, so any extra text fails the test too.
    EXPECT_TRUE(std::regex_match(result.standardOutput, report)) << result.standardOutput;
  }
  void ExpectNoResultFiles() const {
    for (const char* name : ResultNames) EXPECT_FALSE(PathExists(Path(name))) << name;
  }

  Target target_;
};

// FD1 and FD2 hold x and y less the reference: 30 - 25 = 5 at 2.5 and 20 - 30 = -10 at 3, while -4
// lies outside the grid and keeps 7.5. CSTAT holds the count, the mean 2.5 / 3 = 0.8333 and the
// deviation with n - 1: the root of 179.1667 / 2, which is 9.4648.
TEST_P(RunTest, CompleteRunWritesTheFourFilesExactly) {
  PutInputs(SmallSample);
  ProcessResult result = target_.Run();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(Get("CSTAT.txt"),
            "3\r\n"
            " 8.33333333333333E-0001\r\n"
            " 9.46484724300046E+0000\r\n");
  EXPECT_EQ(Get("FD1.txt"),
            "3\r\n"
            " 2.50000000000000E+0000, 5.00000000000000E+0000\r\n"
            " 3.00000000000000E+0000,-1.00000000000000E+0001\r\n"
            "-4.00000000000000E+0000, 7.50000000000000E+0000\r\n");
  EXPECT_EQ(Get("FD2.txt"),
            " 2.50000000000000E+0000   5.00000000000000E+0000\r\n"
            " 3.00000000000000E+0000  -1.00000000000000E+0001\r\n"
            "-4.00000000000000E+0000   7.50000000000000E+0000\r\n");
  EXPECT_EQ(Get("FD3.txt"), "2\r\n3  483\r\n3  533\r\n");
}

TEST_P(RunTest, MissingSampleFile) {
  Put("VeltoOutB.txt", LinearReference());
  // An older result must survive, which shows that the samples are read before any result file is
  // opened for writing.
  Put("FD1.txt", "old");
  ProcessResult result = target_.Run();
  ExpectReport(result, "EInOutError", "File not found\\.");
  EXPECT_EQ(Get("FD1.txt"), "old");
  EXPECT_FALSE(PathExists(Path("CSTAT.txt")));
}

// Without the directory the message differs from that for a missing file.
TEST_P(RunTest, MissingDirectory) {
  RemoveTree(target_.dataDir);
  ExpectReport(target_.Run(), "EInOutError", "Invalid filename\\.");
}

TEST_P(RunTest, MissingReferenceFile) {
  Put("VeltoOutC.txt", SmallSample);
  ExpectReport(target_.Run(), "EInOutError", "File not found\\.");
  ExpectNoResultFiles();
}

TEST_P(RunTest, DecimalComma) {
  PutInputs("1\r\n1,5 2\r\n");
  ExpectReport(target_.Run(), "EInOutError", "Invalid numeric input\\.");
  ExpectNoResultFiles();
}

// With no points the mean is 0 / 0; with one, the deviation is, as n - 1 is 0. The second run
// replaces only the sample file and uses the same directory.
TEST_P(RunTest, ZeroAndOnePointsHaveNoStatistics) {
  PutInputs("0\r\n");
  ExpectReport(target_.Run(), "EInvalidOp", "Invalid floating point operation\\.");
  PutInputs("1\r\n2.5 30\r\n");
  ExpectReport(target_.Run(), "EInvalidOp", "Invalid floating point operation\\.");
  ExpectNoResultFiles();
}

TEST_P(RunTest, StatisticsFileThatCannotBeCreated) {
  PutInputs(SmallSample);
  // A directory of the same name blocks creating the file, even for root. It also makes the path
  // exist, so only the other three names are checked below.
  MakeDirectory(Path("CSTAT.txt"));
  ExpectReport(target_.Run(), "EInOutError", "File access denied\\.");
  for (const char* name : {"FD1.txt", "FD2.txt", "FD3.txt"}) EXPECT_FALSE(PathExists(Path(name)));
}

TEST_P(RunTest, ThirdResultFileThatCannotBeCreated) {
  PutInputs(SmallSample);
  MakeDirectory(Path("FD2.txt"));
  Put("FD3.txt", "from an earlier run");
  ExpectReport(target_.Run(), "EInOutError", "File access denied\\.");
  EXPECT_EQ(Get("CSTAT.txt").substr(0, 3), "3\r\n");
  EXPECT_EQ(Get("CSTAT.txt").size(), 3u + 2 * 25);
  EXPECT_EQ(Get("FD1.txt").size(), 3u + 3 * 49);
  // The run stops at the file that failed and leaves the later one as it was.
  EXPECT_EQ(Get("FD3.txt"), "from an earlier run");
}

TEST_P(RunTest, SampleFileHeldByAnotherProcess) {
  PutInputs(SmallSample);
  {
    // Declared in a block of its own so that the hold ends before the second run.
    HeldFile held(target_, "VeltoOutC.txt");
    ExpectReport(target_.Run(), "EInOutError", "I/O error 32\\.");
  }
  ExpectNoResultFiles();
  // Once the holder lets go, the same inputs complete: the failure was the hold, not the file.
  EXPECT_EQ(target_.Run().exitStatus, 0);
}

TEST_P(RunTest, ReadOnlyResultFile) {
  PutInputs(SmallSample);
  Put("FD2.txt", "from an earlier run");
  // The file must have its old content before it is protected. Where the protection is not
  // possible the case is skipped with the reason.
  if (std::string why = MakeReadOnly(target_, "FD2.txt"); !why.empty()) GTEST_SKIP() << why;
  ExpectReport(target_.Run(), "EInOutError", "File access denied\\.");
  EXPECT_EQ(Get("CSTAT.txt").size(), 3u + 2 * 25);
  EXPECT_EQ(Get("FD1.txt").size(), 3u + 3 * 49);
  EXPECT_EQ(Get("FD2.txt"), "from an earlier run");
  EXPECT_FALSE(PathExists(Path("FD3.txt")));
}

// Names the cases by target, such as Native or Wine, instead of by index; the names must therefore
// be unique among the targets.
INSTANTIATE_TEST_SUITE_P(Targets, RunTest, ::testing::ValuesIn(AvailableTargets()),
                         [](const ::testing::TestParamInfo<Target>& p) { return p.param.name; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RunTest);

}  // namespace
}  // namespace curves::end_to_end
