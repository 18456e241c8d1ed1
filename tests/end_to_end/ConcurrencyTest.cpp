// Two runs of the program at once in one directory, result files that are the inputs under
// another name, and standard descriptors that cannot be made safe. Of two runs at once, each
// that ends with status 0 must leave its four files complete and the same as a run alone, and
// neither may remove or mix a file that the other holds; a run that meets a file the other
// holds fails with 32 and leaves it.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Preloadable.h"
#include "Process.h"
#include "Target.h"

namespace curves::end_to_end {
namespace {

const char* const ResultNames[] = {"CSTAT.txt", "FD1.txt", "FD2.txt", "FD3.txt"};

// `count` points spread over and beyond the grid's range, with integer y values.
std::string Sample(int count, int salt = 0) {
  std::string text = std::to_string(count) + "\r\n";
  for (int i = 1; i <= count; ++i) {
    text += std::to_string((i * 7919 + salt) % 1100 - 50) + "." + std::to_string(i % 10) + " " +
            std::to_string((i * 31 + salt) % 997) + "\r\n";
  }
  return text;
}

std::string Reference() {
  std::string text;
  for (int j = 1; j <= 1000; ++j) text += std::to_string(j) + " " + std::to_string(j % 13) + "\r\n";
  return text;
}

bool IsInUseReport(const ProcessResult& result) {
  static const std::regex report(
      "Exception EInOutError in module [^ ]+ at [0-9A-F]{8,}\\.\n"
      "I/O error 32\\.\r\n");
  return result.exitStatus == 1 && std::regex_match(result.standardOutput, report);
}

using ResultSet = std::vector<std::string>;

class ConcurrencyBase {
 protected:
  std::string Path(const std::string& name) const { return target_.dataDir + name; }
  void PutInputs(const std::string& sample) const {
    WriteFileBytes(Path("VeltoOutC.txt"), sample);
    WriteFileBytes(Path("VeltoOutB.txt"), Reference());
  }
  ResultSet Results() const {
    ResultSet set;
    for (const char* name : ResultNames) set.push_back(ReadFileBytes(Path(name)));
    return set;
  }
  // Names each file that differs, with its length, rather than printing its bytes.
  void ExpectResults(const ResultSet& expected) const {
    for (std::size_t k = 0; k < 4; ++k) {
      std::string now = ReadFileBytes(Path(ResultNames[k]));
      EXPECT_TRUE(now == expected[k]) << ResultNames[k] << " holds " << now.size()
                                      << " bytes, not the " << expected[k].size() << " expected";
    }
  }
  // The four files of a run alone on the present inputs; the directory keeps them.
  ResultSet RunAlone() const {
    ProcessResult alone = target_.Run();
    EXPECT_EQ(alone.exitStatus, 0) << alone.standardOutput;
    return Results();
  }
  void PutEarlierResults() const {
    // Longer than any result, so that a file not emptied shows.
    for (const char* name : ResultNames) {
      WriteFileBytes(Path(name), std::string(600000, '#') + name);
    }
  }
  void RemoveResults() const {
    for (const char* name : ResultNames) RemoveTree(Path(name));
  }
  std::unique_ptr<StartedProcess> Start(const std::vector<std::string>& environment = {}) const {
    std::vector<std::string> all = target_.environment;
    all.insert(all.end(), environment.begin(), environment.end());
    return std::make_unique<StartedProcess>(target_.command, target_.workDir, all);
  }

  Target target_;
};

// ---- Two plain runs at once, on every target ----

class TwoRunsTest : public ConcurrencyBase, public ::testing::TestWithParam<Target> {
 protected:
  void SetUp() override {
    target_ = GetParam();
    ResetDataDirectory(target_);
  }
  void TearDown() override { CleanUp(target_); }
};

// Rounds per kind of directory: CURVES_CONCURRENCY_ROUNDS, or a short default (the emulated
// targets start slowly). tools/concurrency-rounds runs this case with 1,000.
int Rounds(const Target& target) {
  if (const char* text = std::getenv("CURVES_CONCURRENCY_ROUNDS"); text != nullptr) {
    return std::atoi(text);
  }
  return target.name == "Native" ? 15 : 2;
}

TEST_P(TwoRunsTest, EverySuccessLeavesTheFilesOfARunAlone) {
  PutInputs(Sample(10000));
  const ResultSet alone = RunAlone();
  const int rounds = Rounds(target_);
  for (bool earlier : {true, false}) {
    int bothSucceeded = 0, oneFailed = 0, badSuccesses = 0;
    for (int round = 0; round < rounds; ++round) {
      if (earlier) {
        PutEarlierResults();
      } else {
        RemoveResults();
      }
      auto first = Start();
      auto second = Start();
      ProcessResult a = first->Finish();
      ProcessResult b = second->Finish();
      for (const ProcessResult* run : {&a, &b}) {
        EXPECT_TRUE(run->exitStatus == 0 || IsInUseReport(*run))
            << "status " << run->exitStatus << ": " << run->standardOutput;
      }
      ASSERT_TRUE(a.exitStatus == 0 || b.exitStatus == 0)
          << "both runs failed; one of them held every file it met";
      (a.exitStatus == 0 && b.exitStatus == 0 ? bothSucceeded : oneFailed) += 1;
      bool complete = true;
      for (std::size_t k = 0; k < 4; ++k) {
        if (!PathExists(Path(ResultNames[k])) || ReadFileBytes(Path(ResultNames[k])) != alone[k]) {
          complete = false;
          ADD_FAILURE() << ResultNames[k] << " is missing, incomplete or mixed after round "
                        << round << (earlier ? " with" : " without") << " earlier files";
        }
      }
      if (!complete) ++badSuccesses;
    }
    std::cout << target_.name << (earlier ? ", with" : ", without")
              << " earlier result files: " << rounds << " rounds, " << bothSucceeded
              << " with both runs succeeding, " << oneFailed << " with one failing on 32, "
              << badSuccesses << " with a missing, incomplete or mixed file\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, TwoRunsTest, ::testing::ValuesIn(AvailableTargets()),
                         [](const ::testing::TestParamInfo<Target>& p) { return p.param.name; });

// ---- A result file that is an input under another name, on every target ----

class LinkedResultTest : public ConcurrencyBase, public ::testing::TestWithParam<Target> {
 protected:
  void SetUp() override {
    target_ = GetParam();
    ResetDataDirectory(target_);
  }
  void TearDown() override { CleanUp(target_); }
};

TEST_P(LinkedResultTest, ResultFileThatIsAnInputIsRefusedAndTheInputKept) {
  struct LinkCase {
    const char* result;
    const char* input;
    bool symbolic;
  };
  const LinkCase cases[] = {
      {"FD1.txt", "VeltoOutC.txt", true},
      {"FD1.txt", "VeltoOutC.txt", false},
      {"FD3.txt", "VeltoOutB.txt", true},
      {"CSTAT.txt", "VeltoOutB.txt", false},
  };
  const std::string sample = Sample(300);
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(std::string(c.result) + (c.symbolic ? " a symbolic" : " a hard") + " link to " +
                 c.input);
    PutInputs(sample);
    const ResultSet alone = RunAlone();
    const std::string input = ReadFileBytes(Path(c.input));
    PutEarlierResults();
    RemoveTree(Path(c.result));
    int linked = c.symbolic ? symlink(c.input, Path(c.result).c_str())
                            : link(Path(c.input).c_str(), Path(c.result).c_str());
    ASSERT_EQ(linked, 0);

    ProcessResult result = target_.Run();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(std::regex_match(result.standardOutput,
                                 std::regex("Exception EInOutError in module [^ ]+ at "
                                            "[0-9A-F]{8,}\\.\nFile access denied\\.\r\n")))
        << result.standardOutput;
    EXPECT_TRUE(ReadFileBytes(Path(c.input)) == input) << "the input was changed";
    // The files before the refused one are complete, those after it as they were.
    ResultSet expected;
    bool before = true;
    for (std::size_t k = 0; k < 4; ++k) {
      if (std::string(ResultNames[k]) == c.result) before = false;
      expected.push_back(before ? alone[k] : std::string(600000, '#') + ResultNames[k]);
    }
    expected[static_cast<std::size_t>(
        std::find(std::begin(ResultNames), std::end(ResultNames), std::string(c.result)) -
        std::begin(ResultNames))] = input;
    ExpectResults(expected);
    RemoveTree(Path(c.result));
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, LinkedResultTest, ::testing::ValuesIn(AvailableTargets()),
                         [](const ::testing::TestParamInfo<Target>& p) { return p.param.name; });

// ---- Runs stopped at a chosen moment (the Linux program with the fault library) ----

class PausedRunTest : public ConcurrencyBase, public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = PreloadableTarget();
    ResetDataDirectory(target_);
  }
  void TearDown() override { CleanUp(target_); }

  // A run that stops just before `moment` ("flock:FD2.txt", "write:FD2.txt"); `control` is
  // the directory of its markers.
  std::unique_ptr<StartedProcess> StartPaused(const std::string& moment, const std::string& control,
                                              const std::string& fault = "") const {
    return Start({std::string("LD_PRELOAD=") + CURVES_WRITE_FAULTS, "CURVES_PAUSE=" + moment,
                  "CURVES_PAUSE_DIR=" + control, "CURVES_FAULT=" + fault,
                  "ASAN_OPTIONS=verify_asan_link_order=0"});
  }
  static bool WaitUntilPaused(const std::string& control) {
    for (int waited = 0; waited < 30000; ++waited) {
      if (PathExists(control + "/paused")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  static void Release(const std::string& control) { WriteFileBytes(control + "/go", ""); }
};

// The first run has created FD2 and not yet locked it when a second run, on other inputs,
// writes all four files. The first then takes FD2 over and must empty it: its own FD2 is
// shorter than the second's, and what it does not overwrite would stay behind.
TEST_F(PausedRunTest, FileTakenOverAfterAnotherRunWroteItHoldsOnlyTheNewContent) {
  const std::string shortSample = Sample(200, 1), longSample = Sample(10000, 2);
  PutInputs(shortSample);
  const ResultSet firstAlone = RunAlone();
  PutInputs(longSample);
  const ResultSet secondAlone = RunAlone();
  RemoveResults();
  PutInputs(shortSample);

  const std::string control = MakeTempDirectory();
  auto first = StartPaused("flock:FD2.txt", control);
  ASSERT_TRUE(WaitUntilPaused(control));
  ASSERT_TRUE(PathExists(Path("FD2.txt"))) << "FD2 is created before it is locked";
  PutInputs(longSample);  // the first run has read its inputs
  ProcessResult second = target_.Run();
  EXPECT_EQ(second.exitStatus, 0) << second.standardOutput;
  ExpectResults(secondAlone);
  Release(control);
  ProcessResult firstResult = first->Finish();
  EXPECT_EQ(firstResult.exitStatus, 0) << firstResult.standardOutput;
  // CSTAT and FD1 are the second run's, written after the first run's; FD2 and FD3 the first's.
  ExpectResults({secondAlone[0], secondAlone[1], firstAlone[2], firstAlone[3]});
  RemoveTree(control);
}

// The first run has created FD2 and not yet locked it; the second opens it, locks it and is
// writing it when the first tries its lock. The first must fail with 32 and leave the file:
// removing it would leave the second, which goes on to succeed, without its FD2.
TEST_F(PausedRunTest, RunThatLosesTheLockLeavesTheWinnersFile) {
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "with earlier result files" : "without earlier result files");
    PutInputs(Sample(10000));
    const ResultSet alone = RunAlone();
    if (earlier) {
      PutEarlierResults();
      RemoveTree(Path("FD2.txt"));  // the first run creates it
    } else {
      RemoveResults();
    }
    const std::string firstControl = MakeTempDirectory(), secondControl = MakeTempDirectory();
    auto first = StartPaused("flock:FD2.txt", firstControl);
    ASSERT_TRUE(WaitUntilPaused(firstControl));
    auto second = StartPaused("write:FD2.txt", secondControl);
    ASSERT_TRUE(WaitUntilPaused(secondControl));
    Release(firstControl);
    ProcessResult loser = first->Finish();
    EXPECT_TRUE(IsInUseReport(loser)) << loser.exitStatus << ": " << loser.standardOutput;
    EXPECT_TRUE(PathExists(Path("FD2.txt"))) << "the run that lost the lock removed the file";
    Release(secondControl);
    ProcessResult winner = second->Finish();
    EXPECT_EQ(winner.exitStatus, 0) << winner.standardOutput;
    ExpectResults(alone);
    RemoveTree(firstControl);
    RemoveTree(secondControl);
  }
}

// The first run creates FD2 and cannot empty it, so it removes it again under its lock; the
// second opened that file before and takes the lock after the removal. It must see that the
// file it holds has no name any more and create FD2 anew: written to the removed one, its
// FD2 would be lost although it succeeds.
TEST_F(PausedRunTest, FileRemovedByItsHolderIsCreatedAnewByTheNextRun) {
  PutInputs(Sample(10000));
  const ResultSet alone = RunAlone();
  RemoveResults();
  const std::string firstControl = MakeTempDirectory(), secondControl = MakeTempDirectory();
  auto first = StartPaused("flock:FD2.txt", firstControl, "noempty:FD2.txt");
  ASSERT_TRUE(WaitUntilPaused(firstControl));
  auto second = StartPaused("flock:FD2.txt", secondControl);
  ASSERT_TRUE(WaitUntilPaused(secondControl));
  Release(firstControl);
  ProcessResult removed = first->Finish();
  EXPECT_EQ(removed.exitStatus, 1);
  EXPECT_NE(removed.standardOutput.find("I/O error 536870917."), std::string::npos)
      << removed.standardOutput;  // EIO
  EXPECT_FALSE(PathExists(Path("FD2.txt"))) << "a file the run created and could not empty";
  Release(secondControl);
  ProcessResult anew = second->Finish();
  EXPECT_EQ(anew.exitStatus, 0) << anew.standardOutput;
  ASSERT_TRUE(PathExists(Path("FD2.txt"))) << "the run wrote a file that had been removed";
  ExpectResults(alone);
  RemoveTree(firstControl);
  RemoveTree(secondControl);
}

// ---- Standard descriptors ----

// Standard input closed and /dev/null not to be opened: the descriptor cannot be filled, so
// the first file opened would take its place. The run writes nothing at all and ends with 1.
TEST_F(PausedRunTest, StandardDescriptorThatCannotBeMadeSafeStopsTheRunSilently) {
  PutInputs(Sample(20));
  RunOptions options;
  options.closeStandardInput = true;
  StartedProcess run(target_.command, target_.workDir,
                     {std::string("LD_PRELOAD=") + CURVES_WRITE_FAULTS, "CURVES_FAULT=devnull",
                      "ASAN_OPTIONS=verify_asan_link_order=0"},
                     options);
  ProcessResult result = run.Finish();
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, "");
  for (const char* name : ResultNames) EXPECT_FALSE(PathExists(Path(name))) << name;

  // The same with /dev/null at hand runs as usual.
  StartedProcess usual(target_.command, target_.workDir, {}, options);
  EXPECT_EQ(usual.Finish().exitStatus, 0);
}

}  // namespace
}  // namespace curves::end_to_end
