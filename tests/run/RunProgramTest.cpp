// The whole run in this process, on the in-memory file double: what a failed run leaves in the
// files and on standard output, and the exit status.

#include <gtest/gtest.h>

#include <string>

#include "platform/DataDirectory.h"
#include "run/RunDriver.h"
#include "run/TopLevel.h"
#include "support/FakeFiles.h"
#include "support/StoreTest.h"

namespace curves {
namespace {

class RunProgramTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    std::string reference;
    for (int j = 1; j <= 1000; ++j) reference += std::to_string(j) + " " + std::to_string(j) + "\r\n";
    fake_.files[ReferenceFilePath] = reference;
    std::string sample = "100\r\n";
    for (int i = 1; i <= 100; ++i) sample += std::to_string(i) + ".25 " + std::to_string(i) + "\r\n";
    fake_.files[SampleFilePath] = sample;
  }
  int Run() { return RunUnderTopLevelHandler(run, RunDriver); }

  testing::FakeFiles fake_;
  testing::FakeFilesScope scope_{fake_, run};
};

TEST_F(RunProgramTest, CompleteRunEndsWithStatusZeroAndSaysNothing) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(fake_.stdoutBytes, "");
  EXPECT_EQ(fake_.openHandles, 0);
  for (const char* path : {StatisticsFilePath, CommaTablePath, BlankTablePath, GridIndexTablePath}) {
    EXPECT_NE(fake_.files[path], "") << path;
  }
}

TEST_F(RunProgramTest, DiskFullInTheMiddleOfTheCommaTable) {
  // Write 1 closes the short statistics file; writes 2..4 are whole blocks of FD1; 5 fails.
  testing::FakeFiles clean = fake_;
  EXPECT_EQ(Run(), 0);
  fake_.files = clean.files;
  fake_.fault = {fake_.CallNumber(std::string("Write ").append(CommaTablePath), 4), 112, false};
  fake_.log.clear();
  fake_.writes.clear();
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(fake_.files[CommaTablePath].size(), 3u * 128);
  EXPECT_EQ(fake_.files[StatisticsFilePath].substr(0, 5), "100\r\n");
  EXPECT_EQ(fake_.files.count(BlankTablePath), 0u);
  EXPECT_EQ(fake_.files.count(GridIndexTablePath), 0u);
  // The generic text, not "Disk full"; line 1 ends with LF alone, line 2 with CR LF.
  std::string out = fake_.stdoutBytes;
  ASSERT_EQ(out.find("Exception EInOutError in module "), 0u) << out;
  EXPECT_NE(out.find(".\nI/O error 112.\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.find('\r'), out.size() - 2);
}

TEST_F(RunProgramTest, ReportReachesStandardOutputInOneWriteEitherWay) {
  for (platform::FileKind kind : {platform::FileKind::Pipe, platform::FileKind::Character}) {
    fake_.stdoutKind = kind;
    fake_.stdoutBytes.clear();
    fake_.writes.clear();
    fake_.files.erase(SampleFilePath);
    EXPECT_EQ(Run(), 1);
    ASSERT_EQ(fake_.writes.size(), 1u);
    EXPECT_EQ(fake_.writes[0].path, "");
    EXPECT_NE(fake_.stdoutBytes.find("\nFile not found.\r\n"), std::string::npos);
  }
}

TEST_F(RunProgramTest, UnwritableStandardOutputStillEndsWithStatusOne) {
  fake_.files.erase(SampleFilePath);
  EXPECT_EQ(Run(), 1);  // to number the calls of the report
  fake_.fault = {fake_.CallNumber("Write"), 23, true};
  fake_.log.clear();
  fake_.writes.clear();
  fake_.stdoutBytes.clear();
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(fake_.stdoutBytes, "");
  EXPECT_EQ(fake_.writes.size(), 1u);  // one attempt, not repeated
}

}  // namespace
}  // namespace curves
