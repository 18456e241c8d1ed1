// Every file call of a complete run failed in turn, on the in-memory file layer: each such run
// must end with status 1 and the report of the code, leave the result files finished before
// the failure exactly as a clean run does, the file open at the failure holding a prefix of its
// clean content in whole 128-byte blocks (or all of it when only its close failed), later
// result files as an earlier run left them, and the input files unchanged.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/DataDirectory.h"
#include "run/RunDriver.h"
#include "run/TopLevel.h"
#include "runtime/IoCheck.h"
#include "support/FakeFiles.h"

namespace curves {
namespace {

constexpr int32_t FaultCode = 29;
const char* const ResultPaths[] = {StatisticsFilePath, CommaTablePath, BlankTablePath,
                                   GridIndexTablePath};

std::string SampleText(int points) {
  std::string text = std::to_string(points) + "\r\n";
  for (int i = 1; i <= points; ++i) {
    text += std::to_string(i % 1200) + ".375 " + std::to_string((i * 37) % 101 - 50) + "\r\n";
  }
  return text;
}

std::string ReferenceText() {
  std::string text;
  for (int j = 1; j <= 1000; ++j) text += std::to_string(j) + " " + std::to_string(j % 7) + "\r\n";
  return text;
}

struct Outcome {
  int status;
  testing::FakeFiles fake;
};

Outcome RunWith(const std::map<std::string, std::string>& files, testing::FakeFault fault) {
  auto run = std::make_unique<RunState>();
  Outcome outcome{0, {}};
  outcome.fake.files = files;
  outcome.fake.fault = fault;
  testing::FakeFilesScope scope(outcome.fake, *run);
  LastIoCode = 0;
  outcome.status = RunUnderTopLevelHandler(*run, RunDriver);
  return outcome;
}

std::string PathOfCall(const std::string& entry) {
  std::size_t space = entry.find(' ');
  return space == std::string::npos ? "" : entry.substr(space + 1);
}

class FaultSweep {
 public:
  explicit FaultSweep(int points) {
    start_[SampleFilePath] = SampleText(points);
    start_[ReferenceFilePath] = ReferenceText();
    for (const char* path : ResultPaths) start_[path] = std::string("of an earlier run: ") + path;
    clean_ = RunWith(start_, {});
    EXPECT_EQ(clean_.status, 0);
  }
  const std::vector<std::string>& Calls() const { return clean_.fake.log; }

  // Fails call `number` (1-based in the clean run's order) and checks what the run leaves.
  void Check(int32_t number, bool fromThenOn) {
    const std::string& call = Calls()[static_cast<std::size_t>(number - 1)];
    SCOPED_TRACE("call " + std::to_string(number) + ": " + call +
                 (fromThenOn ? ", and every call after it" : ""));
    Outcome failed = RunWith(start_, {number, FaultCode, fromThenOn});
    EXPECT_EQ(failed.status, 1);
    // A handle whose kind cannot be told is refused with 105; every other failure gives its code.
    const bool kind = call.rfind("KindOf", 0) == 0;
    const std::string message = "I/O error " + std::to_string(kind ? 105 : FaultCode) + ".";
    if (fromThenOn) {
      EXPECT_EQ(failed.fake.stdoutBytes, "") << "the report cannot be written either";
    } else {
      const std::string& out = failed.fake.stdoutBytes;
      EXPECT_EQ(out.rfind("Exception EInOutError in module ", 0), 0u) << out;
      // A failed read ends the token it falls in; when the rest of that token, read after it,
      // is not a number, the statement's check reports that later code, as the last one stored.
      const bool splitToken = call.rfind("Read", 0) == 0 &&
                              out.find(".\nInvalid numeric input.\r\n") != std::string::npos;
      EXPECT_TRUE(splitToken || out.find(".\n" + message + "\r\n") != std::string::npos) << out;
    }
    for (const char* input : {SampleFilePath, ReferenceFilePath}) {
      EXPECT_EQ(failed.fake.files[input], start_[input]) << input;
    }
    const std::string openPath = PathOfCall(call);
    bool beforeFailure = true;
    for (const char* path : ResultPaths) {
      const std::string& now = failed.fake.files[path];
      const std::string& done = clean_.fake.files[path];
      if (path == openPath) {
        beforeFailure = false;
        // Untouched when its creation failed; else a prefix of whole blocks, or all of it when
        // the one thing that failed was its close.
        const bool untouched = now == start_[path];
        const bool wholeBlocks = now.size() % 128 == 0 && done.compare(0, now.size(), now) == 0;
        EXPECT_TRUE(untouched || wholeBlocks || (call.rfind("Close", 0) == 0 && now == done))
            << path << " holds " << now.size() << " bytes of " << done.size();
      } else if (beforeFailure && openPath != SampleFilePath && openPath != ReferenceFilePath) {
        EXPECT_EQ(now, done) << path << " was finished before the failure";
      } else {
        EXPECT_EQ(now, start_[path]) << path << " comes after the failure";
      }
    }
  }

 private:
  std::map<std::string, std::string> start_;
  Outcome clean_;
};

bool IsTransfer(const std::string& call) {
  return call.rfind("Read", 0) == 0 || call.rfind("Write", 0) == 0;
}

TEST(FaultSweepTest, EveryCallOfASmallRun) {
  FaultSweep sweep(25);
  const int32_t calls = static_cast<int32_t>(sweep.Calls().size());
  ASSERT_GT(calls, 20);
  for (int32_t n = 1; n <= calls; ++n) {
    sweep.Check(n, false);
    sweep.Check(n, true);
  }
  ::testing::Test::RecordProperty("calls_faulted", calls);
}

// At the largest size: every call but the reads and writes, and of those the first, the last
// and a spread between, so that failures fall on the blocks at every file's start and end.
TEST(FaultSweepTest, OpensClosesKindsAndASpreadOfTransfersOfALargestRun) {
  FaultSweep sweep(10000);
  const std::vector<std::string>& calls = sweep.Calls();
  const int32_t count = static_cast<int32_t>(calls.size());
  int32_t faulted = 0;
  for (int32_t n = 1; n <= count; ++n) {
    const std::string& call = calls[static_cast<std::size_t>(n - 1)];
    const bool edge = n == 1 || n == count || !IsTransfer(calls[static_cast<std::size_t>(n - 2)]) ||
                      (n < count && !IsTransfer(calls[static_cast<std::size_t>(n)]));
    if (!IsTransfer(call) || edge || n % 397 == 0) {
      sweep.Check(n, false);
      ++faulted;
    }
  }
  ::testing::Test::RecordProperty("calls", count);
  ::testing::Test::RecordProperty("calls_faulted", faulted);
}

// The report's own calls (standard output, its kind, the write, the close at the exit): a
// failure there loses the report but never changes the status or repeats the attempt.
TEST(FaultSweepTest, EveryCallOfTheReport) {
  std::map<std::string, std::string> start = {{ReferenceFilePath, ReferenceText()}};
  Outcome failed = RunWith(start, {});  // the sample file is missing
  ASSERT_EQ(failed.status, 1);
  const std::vector<std::string> calls = failed.fake.log;
  ASSERT_EQ(calls.front(), std::string("OpenToRead ").append(SampleFilePath));
  for (int32_t n = 2; n <= static_cast<int32_t>(calls.size()); ++n) {
    SCOPED_TRACE(calls[static_cast<std::size_t>(n - 1)]);
    Outcome outcome = RunWith(start, {n, FaultCode, false});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.fake.stdoutBytes, "");
    EXPECT_LE(outcome.fake.writes.size(), 1u) << "the report was attempted again";
  }
}

}  // namespace
}  // namespace curves
