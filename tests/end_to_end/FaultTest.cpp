// Faults of the system under the real program (Linux build): standard output closed at start,
// a disk that fills with a short write, a write that takes nothing, the file size limit, and a
// lock that fails on a result file the run would have created. Each must end with status 1 and
// the report, keep the result files finished before it, leave the one being written with whole
// 128-byte blocks of its content, and leave later ones as they were.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "Preloadable.h"
#include "Process.h"
#include "Target.h"

namespace curves::end_to_end {
namespace {

const char* const ResultNames[] = {"CSTAT.txt", "FD1.txt", "FD2.txt", "FD3.txt"};

// 20 points: FD1 holds 984 bytes, so its blocks end at 128, 256, ..., 896.
std::string Sample() {
  std::string text = "20\r\n";
  for (int i = 1; i <= 20; ++i) text += std::to_string(i * 37 % 1000) + ".5 " + std::to_string(i) + "\r\n";
  return text;
}

std::string Reference() {
  std::string text;
  for (int j = 1; j <= 1000; ++j) text += std::to_string(j) + " " + std::to_string(j % 9) + "\r\n";
  return text;
}

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = PreloadableTarget();
    ResetDataDirectory(target_);
    WriteFileBytes(Path("VeltoOutC.txt"), Sample());
    WriteFileBytes(Path("VeltoOutB.txt"), Reference());
    ProcessResult clean = target_.Run();
    ASSERT_EQ(clean.exitStatus, 0);
    for (const char* name : ResultNames) {
      clean_.push_back(ReadFileBytes(Path(name)));
      WriteFileBytes(Path(name), std::string("of an earlier run: ") + name);
    }
  }
  void TearDown() override { CleanUp(target_); }
  std::string Path(const std::string& name) const { return target_.dataDir + name; }

  ProcessResult Run(const std::string& fault, const RunOptions& options = {}) const {
    std::vector<std::string> environment = target_.environment;
    if (!fault.empty()) {
      environment.push_back(std::string("LD_PRELOAD=") + CURVES_WRITE_FAULTS);
      environment.push_back("CURVES_FAULT=" + fault);
      // An instrumented build wants its runtime first; the fault library does not mind.
      environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    }
    return RunProcess(target_.command, target_.workDir, environment, options);
  }

  void ExpectReport(const ProcessResult& result, const std::string& message) const {
    EXPECT_EQ(result.signal, 0) << "ended by a signal, without a report";
    EXPECT_EQ(result.exitStatus, 1);
    std::regex report("Exception EInOutError in module " + target_.moduleName +
                      " at [0-9A-F]{8,}\\.\n" + message + "\r\n");
    EXPECT_TRUE(std::regex_match(result.standardOutput, report)) << result.standardOutput;
  }

  // Result file `failed` (0..3) was open at the failure and holds `blocks` whole blocks of its
  // content; those before it are complete and those after it as an earlier run left them.
  void ExpectFiles(int failed, std::size_t blocks) const {
    for (int k = 0; k < 4; ++k) {
      std::string now = ReadFileBytes(Path(ResultNames[k]));
      const std::string& done = clean_[static_cast<std::size_t>(k)];
      if (k < failed) {
        EXPECT_EQ(now, done) << ResultNames[k];
      } else if (k == failed) {
        EXPECT_EQ(now, done.substr(0, 128 * blocks)) << ResultNames[k];
      } else {
        EXPECT_EQ(now, std::string("of an earlier run: ") + ResultNames[k]) << ResultNames[k];
      }
      EXPECT_EQ(now.find("Exception"), std::string::npos) << "the report landed in " << ResultNames[k];
    }
  }

  Target target_;
  std::vector<std::string> clean_;
};

// Write 1 is the statistics file's, at its close; writes 2, 3, ... are FD1's blocks.
TEST_F(FaultTest, ShortWriteThenFullDiskLeavesOnlyWholeBlocks) {
  ExpectReport(Run("short:3"), "I/O error 112\\.");
  ExpectFiles(1, 1);
}

// The short write takes 64 bytes of FD1's second block; when they cannot be cut off again,
// they stay after the first block, and the report is the write's failure all the same.
TEST_F(FaultTest, PartOfABlockStaysWhenItCannotBeCutBack) {
  ExpectReport(Run("nocut:3"), "I/O error 112\\.");
  EXPECT_EQ(ReadFileBytes(Path("CSTAT.txt")), clean_[0]);
  EXPECT_EQ(ReadFileBytes(Path("FD1.txt")), clean_[1].substr(0, 128 + 64));
  EXPECT_EQ(ReadFileBytes(Path("FD2.txt")), "of an earlier run: FD2.txt");
}

TEST_F(FaultTest, WriteThatTakesNothingFailsInsteadOfHanging) {
  RunOptions options;
  options.timeoutSeconds = 20;
  ExpectReport(Run("zero:3", options), "I/O error 536870912\\.");
  ExpectFiles(1, 1);
}

// The limit falls inside FD1's fifth block: that write takes part of it, the next one fails.
TEST_F(FaultTest, FileSizeLimitFailsTheWriteInsteadOfEndingTheProcess) {
  RunOptions options;
  options.fileSizeLimit = 4 * 128 + 88;
  ExpectReport(Run("", options), "I/O error 536870939\\.");
  ExpectFiles(1, 4);
}

// Without care the first file opened would take descriptor 1 and receive the report.
TEST_F(FaultTest, StandardOutputClosedKeepsTheReportOutOfTheResultFiles) {
  RunOptions options;
  options.closeStandardOutput = true;
  options.fileSizeLimit = 4 * 128 + 88;
  ProcessResult result = Run("", options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 1);
  ExpectFiles(1, 4);
}

// A lock held by another means the file is the holder's, even one this run has just created
// (the holder opened it since): the run fails with 32 and takes nothing from it.
TEST_F(FaultTest, FailedLockLeavesTheFileToItsHolder) {
  for (bool existed : {true, false}) {
    if (!existed) RemoveTree(Path("FD2.txt"));
    ExpectReport(Run("flock:FD2.txt"), "I/O error 32\\.");
    ASSERT_TRUE(PathExists(Path("FD2.txt"))) << "the run removed a file another holds";
    EXPECT_EQ(ReadFileBytes(Path("FD2.txt")), existed ? "of an earlier run: FD2.txt" : "");
    EXPECT_EQ(ReadFileBytes(Path("FD1.txt")), clean_[1]);
  }
}

// FD2 absent at the run's first open, then made by another process before the exclusive
// creation and removed again before the open that would take it over: the path is free, so
// the run starts over and writes every file; a path that goes on so is in use after a few
// rounds, and the run stops there.
TEST_F(FaultTest, FileMadeAndRemovedBeforeTheCreationIsOpenedAgain) {
  RemoveTree(Path("FD2.txt"));
  ProcessResult once = Run("goneonce:FD2.txt");
  EXPECT_EQ(once.exitStatus, 0) << once.standardOutput;
  ExpectFiles(4, 0);

  RemoveTree(Path("FD2.txt"));
  WriteFileBytes(Path("FD3.txt"), "of an earlier run: FD3.txt");
  ExpectReport(Run("gone:FD2.txt"), "I/O error 32\\.");
  EXPECT_FALSE(PathExists(Path("FD2.txt")));
  EXPECT_EQ(ReadFileBytes(Path("FD1.txt")), clean_[1]);
  EXPECT_EQ(ReadFileBytes(Path("FD3.txt")), "of an earlier run: FD3.txt");
}

// A write that takes nothing where the run found no result files: the code is the write's
// own, whatever an earlier call left behind (opening FD1 before creating it meets "not found").
TEST_F(FaultTest, WriteThatTakesNothingGivesItsOwnCodeInAnEmptyDirectory) {
  for (const char* name : ResultNames) RemoveTree(Path(name));
  RunOptions options;
  options.timeoutSeconds = 20;
  ExpectReport(Run("zero:2", options), "I/O error 536870912\\.");
  EXPECT_EQ(ReadFileBytes(Path("CSTAT.txt")), clean_[0]);
  EXPECT_EQ(ReadFileBytes(Path("FD1.txt")), "");
  EXPECT_FALSE(PathExists(Path("FD2.txt")));
  EXPECT_FALSE(PathExists(Path("FD3.txt")));
}

// A write that takes 37 bytes of a block: the rest follows, not the block's start again, and
// the run ends as a run without the fault. Write 1 is the statistics file's (all of it at its
// close); each later one is a block of FD1 (no two alike), then of FD2 and FD3.
TEST_F(FaultTest, WriteThatTakesPartOfABlockIsContinuedWithTheRest) {
  for (int call : {1, 2, 5, 8}) {
    ProcessResult result = Run("part:" + std::to_string(call));
    EXPECT_EQ(result.exitStatus, 0) << call << ": " << result.standardOutput;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(ReadFileBytes(Path(ResultNames[k])), clean_[static_cast<std::size_t>(k)])
          << ResultNames[k] << " after part of write " << call;
    }
  }
}

// A write that takes part of a block and then nothing: the part is taken back, so the file
// holds only the whole blocks before it; and the code is that of the write that took nothing,
// also where no result file was there before.
TEST_F(FaultTest, WriteThatTakesPartAndThenNothingLeavesOnlyWholeBlocks) {
  RunOptions options;
  options.timeoutSeconds = 20;
  ExpectReport(Run("partzero:4", options), "I/O error 536870912\\.");
  ExpectFiles(1, 2);

  for (const char* name : ResultNames) RemoveTree(Path(name));
  ExpectReport(Run("partzero:4", options), "I/O error 536870912\\.");
  EXPECT_EQ(ReadFileBytes(Path("CSTAT.txt")), clean_[0]);
  EXPECT_EQ(ReadFileBytes(Path("FD1.txt")), clean_[1].substr(0, 2 * 128));
  EXPECT_FALSE(PathExists(Path("FD2.txt")));
}

}  // namespace
}  // namespace curves::end_to_end
