#include "run/InputFiles.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "support/FakeInput.h"
#include "platform/DataDirectory.h"
#include "run/RunData.h"
#include "runtime/Errors.h"
#include "support/ExtendedPrint.h"

namespace curves {
namespace {

// A reference file of `lines` entries "j 2j".
std::string GridText(int lines, const char* lineEnd = "\r\n") {
  std::string text;
  for (int j = 1; j <= lines; ++j) text += std::to_string(j) + " " + std::to_string(2 * j) + lineEnd;
  return text;
}

class InputFilesTest : public testing::FakeInputTest {
 protected:
  void SetUp() override {
    FakeInputTest::SetUp();
    fake.files[ReferenceFilePath] = GridText(GridSize);
  }
  void Sample(const std::string& text) { fake.files[SampleFilePath] = text; }
  // The code of the EInOutError that ends the run, or 0 when it completes.
  int32_t RunCode() {
    try {
      ReadInputFiles(file, store);
    } catch (const EInOutError& error) {
      return error.IoCode();
    }
    return 0;
  }
};

TEST_F(InputFilesTest, ReadsACompletePair) {
  Sample("2\r\n0.5 1.25E+00\r\n1.5 -3\r\n");
  ReadInputFiles(file, store);
  EXPECT_EQ(store.PointCount, 2);
  EXPECT_EQ(store.SampleX[1], 0.5);
  EXPECT_EQ(store.SampleY[1], 1.25);
  EXPECT_EQ(store.SampleX[2], 1.5);
  EXPECT_EQ(store.SampleY[2], -3.0);
  EXPECT_EQ(store.SampleX[3], 0.0);
  for (int32_t j : {1, 500, 1000}) {
    EXPECT_EQ(store.Grid.GridX[j], j);
    EXPECT_EQ(store.Grid.GridY[j], 2 * j);
  }
  EXPECT_EQ(store.SampleMax, 1.25);
  EXPECT_EQ(fake.openHandles, 0);      // both files closed
  EXPECT_EQ(fake.largestRead, 128);    // never more than one buffer per read
  EXPECT_EQ(file.Mode, FileMode::Closed);
}

TEST_F(InputFilesTest, SampleMaxIsTheFirstOfTheLargest) {
  struct Case {
    const char* ys;
    int32_t count;
    uint64_t bits;
  };
  const Case cases[] = {
      {"3 7 7 -2", 4, 0x401C000000000000},  // 7
      {"-5 -2", 2, 0xC000000000000000},     // -2
      {"-0 0", 2, 0x8000000000000000},      // -0: equal zeros keep the first sign
      {"0 -0", 2, 0x0000000000000000},
      {"", 0, 0x0000000000000000},  // no point: SampleY[1] as the store holds it, +0
  };
  for (const Case& c : cases) {
    store = RunData{};
    std::string text = std::to_string(c.count) + "\r\n";
    std::string ys = c.ys;
    for (std::size_t at = 0; at < ys.size();) {
      std::size_t end = ys.find(' ', at);
      if (end == std::string::npos) end = ys.size();
      text += "1 " + ys.substr(at, end - at) + "\r\n";
      at = end + 1;
    }
    Sample(text);
    ReadInputFiles(file, store);
    EXPECT_EQ(BitsOf(store.SampleMax), c.bits) << c.ys;
  }
}

// Layouts that read as the same points.
TEST_F(InputFilesTest, BlanksAndLineEnds) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<double> xy;  // x1, y1, x2, y2, ...
  };
  const Case cases[] = {
      {"tabs, several blanks, blank lines", "2\r\n\r\n \t1\t\t 2  \r\n\r\n\r\n  3 4\r\n", {1, 2, 3, 4}},
      {"CR alone", "2\r1 2\r3 4\r", {1, 2, 3, 4}},
      {"LF alone", "2\n1 2\n3 4\n", {1, 2, 3, 4}},
      {"no line end at the end", "2\r\n1 2\r\n3 4", {1, 2, 3, 4}},
      {"entry over two lines", "2\r\n1\r\n2 9\r\n3 4\r\n", {1, 2, 3, 4}},
      {"a third number", "2\r\n1 2 99\r\n3 4 5 6\r\n", {1, 2, 3, 4}},
      {"text after the count", "2 points\r\n1 2\r\n3 4\r\n", {1, 2, 3, 4}},
      {"hex count", "$2\r\n1 2\r\n3 4\r\n", {1, 2, 3, 4}},
      {"infinities and zeros", "2\r\n1e6000 -0\r\n-1e6000 1e-400\r\n",
       {HUGE_VAL, -0.0, -HUGE_VAL, 0.0}},
      {"text after the last entry", "1\r\n1 2\r\nno number here\x1A", {1, 2}},
  };
  for (const Case& c : cases) {
    store = RunData{};
    Sample(c.text);
    ReadInputFiles(file, store);
    ASSERT_EQ(store.PointCount, static_cast<int32_t>(c.xy.size() / 2)) << c.name;
    for (int32_t i = 1; i <= store.PointCount; ++i) {
      EXPECT_EQ(BitsOf(store.SampleX[i]), BitsOf(c.xy[static_cast<std::size_t>(2 * i - 2)]))
          << c.name << " x" << i;
      EXPECT_EQ(BitsOf(store.SampleY[i]), BitsOf(c.xy[static_cast<std::size_t>(2 * i - 1)]))
          << c.name << " y" << i;
    }
  }
}

TEST_F(InputFilesTest, ReferenceFileWithOtherLineEndsAndSurplusLines) {
  Sample("0\r\n");
  for (const char* lineEnd : {"\r", "\n"}) {
    fake.files[ReferenceFilePath] = GridText(1200, lineEnd);
    ReadInputFiles(file, store);
    EXPECT_EQ(store.Grid.GridX[1000], 1000.0) << int{lineEnd[0]};
    EXPECT_EQ(store.Grid.GridY[1000], 2000.0) << int{lineEnd[0]};
  }
  EXPECT_EQ(store.PointCount, 0);
}

// The statement that ends the run, by its code. Entries 1..pointsRead were read; the failing
// statement still reads its own tokens, but no statement after it runs, so entry notReached
// stays 0.
TEST_F(InputFilesTest, FailuresOfTheSampleFile) {
  struct Case {
    const char* name;
    std::string text;
    int32_t code;
    int32_t pointsRead;
    int32_t notReached;
  };
  const std::string longReal(70, '1');
  const Case cases[] = {
      {"empty file", "", 100, 0, 1},
      {"count 3, two entries", "3\r\n1 2\r\n3 4\r\n", 100, 2, 4},
      {"Ctrl-Z before the count", "\x1A" "2\r\n1 2\r\n", 100, 0, 1},
      {"Ctrl-Z mid-file", "3\r\n1 2\r\n\x1A" "3 4\r\n5 6\r\n", 100, 1, 3},
      {"y missing", "2\r\n1\r\n", 100, 0, 2},
      {"byte-order mark", "\xEF\xBB\xBF" "1\r\n1 2\r\n", 106, 0, 1},
      {"count 5x", "5x\r\n1 2\r\n", 106, 0, 1},
      {"count 5.0", "5.0\r\n1 2\r\n", 106, 0, 1},
      {"count 1e1", "1e1\r\n1 2\r\n", 106, 0, 1},
      {"count out of 32 bits", "2147483648\r\n1 2\r\n", 106, 0, 1},
      {"count above the capacity", "10001\r\n1 2\r\n", 106, 0, 1},
      {"negative count", "-7\r\n1 2\r\n", 106, 0, 1},
      {"count of 33 bytes", std::string(32, '0').append("5\r\n1 2\r\n"), 106, 0, 1},
      {"decimal comma", "2\r\n1,5 2\r\n3 4\r\n", 106, 0, 2},
      {"real of 70 digits", "2\r\n" + longReal + " 5\r\n3 4\r\n", 106, 0, 2},
      {"invalid y", "3\r\n1 2\r\n3 4e\r\n5 6\r\n", 106, 1, 3},
  };
  for (const Case& c : cases) {
    store = RunData{};
    Sample(c.text);
    EXPECT_EQ(RunCode(), c.code) << c.name;
    for (int32_t i = 1; i <= c.pointsRead; ++i) {
      EXPECT_EQ(store.SampleX[i], 2 * i - 1) << c.name;
      EXPECT_EQ(store.SampleY[i], 2 * i) << c.name;
    }
    EXPECT_EQ(store.SampleX[c.notReached], 0.0) << c.name;
    EXPECT_EQ(store.Grid.GridX[1], 0.0) << c.name << ": the reference file was read";
  }
}

TEST_F(InputFilesTest, CapacityCountIsAccepted) {
  // 10,000 is a valid count: the run gets past the count and fails only for want of points.
  Sample("10000\r\n1 2\r\n");
  EXPECT_EQ(RunCode(), 100);
  EXPECT_EQ(store.PointCount, 10000);
  EXPECT_EQ(store.SampleY[1], 2.0);
}

TEST_F(InputFilesTest, ShortReferenceFile) {
  Sample("0\r\n");
  fake.files[ReferenceFilePath] = GridText(999);
  EXPECT_EQ(RunCode(), 100);
  EXPECT_EQ(store.Grid.GridX[999], 999.0);
  EXPECT_EQ(store.Grid.GridX[1000], 0.0);
}

TEST_F(InputFilesTest, MissingSampleFileEndsTheRunAtItsOpen) {
  try {
    ReadInputFiles(file, store);
    FAIL() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.IoCode(), 2);
    EXPECT_STREQ(error.Message(), "File not found");
  }
  EXPECT_EQ(fake.nextHandle, 10);  // no file was opened, the reference file included
  EXPECT_EQ(fake.readCalls, 0);
}

TEST_F(InputFilesTest, PlatformFailures) {
  // Two entries beyond the first 128 bytes, so that the second read falls inside an entry.
  std::string text = "40\r\n";
  for (int i = 1; i <= 40; ++i) text += std::to_string(i) + ".25 -" + std::to_string(i) + "\r\n";
  Sample(text);
  ReadInputFiles(file, store);  // a clean run, to number its calls
  const testing::FakeFiles clean = fake;
  struct Case {
    const char* name;
    std::string call;  // the first call that begins so fails
    int32_t occurrence;
    int32_t code;
  };
  const Case cases[] = {
      {"missing directory", std::string("OpenToRead ").append(SampleFilePath), 1, 3},
      {"reference in use", std::string("OpenToRead ").append(ReferenceFilePath), 1, 32},
      {"read fails mid-file", "Read", 2, 23},
      {"close fails", "Close", 1, 5},
  };
  for (const Case& c : cases) {
    store = RunData{};
    fake = testing::FakeFiles{};
    fake.files = clean.files;
    fake.fault = {clean.CallNumber(c.call, c.occurrence), c.code, false};
    ASSERT_NE(fake.fault.call, 0) << c.name;
    EXPECT_EQ(RunCode(), c.code) << c.name;
  }
}

TEST_F(InputFilesTest, OverflowAtTheStoreComesBeforeTheCheck) {
  // The invalid x stores 106, but the y too large for 64 bits raises at once.
  Sample("1\r\nx 1e309\r\n");
  EXPECT_THROW(ReadInputFiles(file, store), EOverflow);
  EXPECT_EQ(LastIoCode, 106);  // still pending: the statement's check never ran
  LastIoCode = 0;
  store = RunData{};
  Sample("1\r\n1e5000 1\r\n");
  EXPECT_THROW(ReadInputFiles(file, store), EOverflow);
}

}  // namespace
}  // namespace curves
