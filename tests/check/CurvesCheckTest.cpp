// curves-check on broken input files: each case names the line it must report, and a real run
// of curves on the same files must stop with the message the checker announces (or complete
// when the checker says it reads both files). Each build's checker is held against its own
// curves: the Linux build's, and the Windows build's under Wine when one is configured.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"
#include "SmallExample.h"
#include "Target.h"

namespace curves::end_to_end {
namespace {

// `count` points x = 1.5, 2.5, ... on lines 2.., with `at` (a line number) replaced by `line`.
std::string Sample(int count, int at = 0, const std::string& line = "") {
  std::string text = std::to_string(count) + "\r\n";
  for (int i = 1; i <= count; ++i) {
    text += (i + 1 == at ? line : std::to_string(i) + ".5 " + std::to_string(i % 7)) + "\r\n";
  }
  return text;
}

struct Case {
  const char* name;
  std::string sample;     // "-": no sample file
  std::string reference;  // "-": no reference file
  int status;             // of curves-check
  // Each finding line in order: the start it must have (its first letter names the file, C or
  // B) and words it must hold.
  std::vector<std::pair<std::string, std::string>> findings;
  bool runCompletes = true;  // when the checker passes the files
};

std::vector<Case> Cases() {
  std::string withCtrlZ = "3\r\n1 2\r\n";
  withCtrlZ += '\x1A';
  withCtrlZ += "2 3\r\n3 4\r\n";
  std::string reversed = LinearReference();
  reversed.replace(reversed.find("300 3000\r\n301 3010\r\n"), 20, "301 3010\r\n300 3000\r\n");
  return {
      // Errors: the first thing that stops a run.
      {"InvalidNumber", Sample(3, 4, "3 1,5"), LinearReference(), 1,
       {{"C:4:3: error: ", "\"1,5\" is not a valid number (the y of entry 3)"}}},
      {"InvalidNumberFarIntoTheFile", Sample(9000, 7001, "7000.5 7e"), LinearReference(), 1,
       {{"C:7001:8: error: ", "\"7e\" is not a valid number (the y of entry 7000)"}}},
      {"NumberTooLong", Sample(3, 3, std::string(70, '1') + " 2"), LinearReference(), 1,
       {{"C:3:1: error: ", "number too long: \"1111111111"}}},
      {"CountTooLong", std::string(40, '0') + "5\r\n1 2\r\n", LinearReference(), 1,
       {{"C:1:1: error: ", "has 41 bytes, at most 32"}}},
      {"CountAboveTheCapacity", "10001\r\n1 2\r\n", LinearReference(), 1,
       {{"C:1:1: error: ", "the count 10001 is out of range"}}},
      {"NegativeCount", "-1\r\n", LinearReference(), 1,
       {{"C:1:1: error: ", "the count -1 is out of range"}}},
      {"ByteOrderMarkBeforeTheCount", "\xEF\xBB\xBF" + Sample(2), LinearReference(), 1,
       {{"C:1:1: error: ", "\"\\xEF\\xBB\\xBF2\" is not a valid count"}}},
      {"EmptySampleFile", "", LinearReference(), 1,
       {{"C:1:1: error: ", "the file ends here, before the count"}}},
      {"FewerEntriesThanTheCount", "3\r\n1 2\r\n2 3\r\n", LinearReference(), 1,
       {{"C:4:1: error: ", "the file ends here, before the x of entry 3 (the count says 3)"}}},
      {"CtrlZTooEarly", withCtrlZ, LinearReference(), 1,
       {{"C:3:1: error: ", "a Ctrl-Z (byte 26) ends the data here, before the x of entry 2"}}},
      {"OverflowAtTheStore", "2\r\n1 2\r\n3 1e309\r\n", LinearReference(), 1,
       {{"C:3:3: error: ", "\"1e309\" (the y of entry 2) is too large for a 64-bit real"}}},
      {"OverflowInTheReferenceFile", Sample(3), LinearReference(600) + "601 -2e400\r\n", 1,
       {{"B:601:5: error: ", "\"-2e400\" (the y of grid entry 601) is too large"}}},
      {"ShortReferenceFile", Sample(3), LinearReference(999), 1,
       {{"B:1000:1: error: ", "before the x of grid entry 1000 (a reference file has 1,000"}}},
      {"InvalidNumberInTheReferenceFile", Sample(3), LinearReference(499) + "500 5.000.0\r\n", 1,
       {{"B:500:5: error: ", "\"5.000.0\" is not a valid number (the y of grid entry 500)"}}},
      {"MissingSampleFile", "-", LinearReference(), 1,
       {{"C: error: ", "the file does not exist"}}},
      {"MissingReferenceFile", Sample(3), "-", 1, {{"B: error: ", "the file does not exist"}}},
      // Warnings: a run reads both files, but likely not as meant.
      {"CountLineWithMoreOnIt", "10 000\r\n" + Sample(10).substr(4), LinearReference(), 0,
       {{"C:1:4: warning: ", "\"000\" is not read, so the count is 10"}}},
      {"EntriesBeyondTheCount", Sample(5).replace(0, 1, "3"), LinearReference(), 0,
       {{"C:5:1: warning: ", "entries after the 3 that the count says are not read"}}},
      {"GridNotAscending", Sample(3), reversed, 0,
       {{"B:301:1: warning: ", "not ascending: x \"300\" is not above \"301\" on line 300"}}},
      {"CountOfOne", "1\r\n1 2\r\n", LinearReference(), 0,
       {{"C:1:1: warning: ", "a count of 1 gives no standard deviation"}}, false},
      {"LongerReferenceFile", Sample(3), LinearReference(1001), 0,
       {{"B:1001:1: warning: ", "entries after the 1,000th are not read"}}},
      // Line ends that a run takes as they are: nothing to say.
      {"LineFeedLineEnds", "3\n1 2\n2 3\n3 4\n", LinearReference(1000, "\n"), 0, {}},
      {"CarriageReturnLineEnds", "3\r1 2\r2 3\r3 4\r", LinearReference(1000, "\r"), 0, {}},
  };
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the Windows build's line ends
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Listing(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string() + " " +
                    std::to_string(entry.is_regular_file() ? entry.file_size() : 0));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The checker of a target's build, started as that target starts its curves: it lies in check/
// beside the curves of the same build.
std::vector<std::string> CheckCommand(const Target& target) {
  std::vector<std::string> command = target.command;
  std::filesystem::path program = command.back();
  const std::string name = target.platform == Platform::Wine ? "curves-check.exe" : "curves-check";
  command.back() = (program.parent_path() / "check" / name).string();
  return command;
}

// How the checker names the input files: as the run opens them.
std::string FileName(const Target& target, char which) {
  const std::string name = which == 'C' ? "VeltoOutC.txt" : "VeltoOutB.txt";
  return target.platform == Platform::Wine ? "C:\\NORV\\" + name : "NORV/" + name;
}

class CurvesCheckTest : public ::testing::TestWithParam<std::tuple<Target, Case>> {
 protected:
  void SetUp() override {
    target_ = std::get<0>(GetParam());
    ResetDataDirectory(target_);
  }
  void TearDown() override { CleanUp(target_); }
  ProcessResult Check() const {
    return RunProcess(CheckCommand(target_), target_.workDir, target_.environment);
  }

  Target target_;
};

TEST_P(CurvesCheckTest, NamesTheLineAndAgreesWithARun) {
  const Case& c = std::get<1>(GetParam());
  const std::string& norv = target_.dataDir;
  if (c.sample != "-") WriteFileBytes(norv + "VeltoOutC.txt", c.sample);
  if (c.reference != "-") WriteFileBytes(norv + "VeltoOutB.txt", c.reference);
  const std::vector<std::string> before = Listing(norv);

  ProcessResult check = Check();
  EXPECT_EQ(check.exitStatus, c.status) << check.standardOutput;
  EXPECT_EQ(Listing(norv), before) << "curves-check changed the fixed directory";
  std::vector<std::string> lines = Lines(check.standardOutput);
  ASSERT_FALSE(lines.empty());
  const std::string summary = lines.back();
  lines.pop_back();
  ASSERT_EQ(lines.size(), c.findings.size()) << check.standardOutput;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string start =
        FileName(target_, c.findings[k].first[0]) + c.findings[k].first.substr(1);
    EXPECT_EQ(lines[k].substr(0, start.size()), start) << lines[k];
    EXPECT_NE(lines[k].find(c.findings[k].second), std::string::npos) << lines[k];
  }

  // The run on the same files: it stops with the message the checker named, or completes.
  ProcessResult run = target_.Run();
  std::smatch announced;
  if (c.status == 1) {
    ASSERT_TRUE(std::regex_search(lines.back(), announced,
                                  std::regex("a run stops with \"([^\"]+)\"$")))
        << lines.back();
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.standardOutput.find("\n" + announced[1].str() + "\r\n"), std::string::npos)
        << run.standardOutput;
    EXPECT_EQ(summary, "curves-check: a run stops at the error above");
  } else if (!c.runCompletes) {
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.standardOutput.find("\nInvalid floating point operation.\r\n"),
              std::string::npos) << run.standardOutput;
  } else {
    EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
    EXPECT_EQ(summary.rfind("curves-check: a run reads both input files", 0), 0u) << summary;
  }
}

class CurvesCheckDirectoryTest : public ::testing::TestWithParam<Target> {};

TEST_P(CurvesCheckDirectoryTest, MissingDirectory) {
  Target target = GetParam();
  ResetDataDirectory(target);
  RemoveTree(target.dataDir);
  ProcessResult check = RunProcess(CheckCommand(target), target.workDir, target.environment);
  EXPECT_EQ(check.exitStatus, 1);
  const std::string first = Lines(check.standardOutput).front();
  EXPECT_EQ(first.rfind(FileName(target, 'C') + ": error: its directory ", 0), 0u) << first;
  EXPECT_NE(first.find("a run stops with \"Invalid filename.\""), std::string::npos) << first;
  EXPECT_FALSE(PathExists(target.dataDir));
  CleanUp(target);
}

std::string TestName(const ::testing::TestParamInfo<std::tuple<Target, Case>>& p) {
  return std::get<0>(p.param).name + "_" + std::get<1>(p.param).name;
}

INSTANTIATE_TEST_SUITE_P(Files, CurvesCheckTest,
                         ::testing::Combine(::testing::ValuesIn(AvailableTargets()),
                                            ::testing::ValuesIn(Cases())),
                         TestName);
INSTANTIATE_TEST_SUITE_P(Targets, CurvesCheckDirectoryTest,
                         ::testing::ValuesIn(AvailableTargets()),
                         [](const ::testing::TestParamInfo<Target>& p) { return p.param.name; });

}  // namespace
}  // namespace curves::end_to_end
