#include "run/ResultFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/DataDirectory.h"
#include "runtime/Errors.h"
#include "support/FakeFiles.h"
#include "support/StoreTest.h"

namespace curves {
namespace {

using testing::FakeFiles;
using testing::FakeFilesScope;

const std::string One = " 1.00000000000000E+0000";
const std::string MinusTwoAndHalf = "-2.50000000000000E+0000";
const std::string Half = " 5.00000000000000E-0001";
const std::string Quarter = " 2.50000000000000E-0001";

class ResultFilesTest : public testing::StoreTest {
 protected:
  void WriteAll() {
    WriteStatisticsFile(run.StatisticsFile, store);
    WriteDifferenceTables(file, store, run.Forms);
    WriteGridIndexTable(file, store);
  }
  // As the difference pass leaves the point, with the interpolation's scan index.
  void SetPoint(int32_t i, double x, double difference, int32_t level) {
    store.SampleX[i] = x;
    int32_t scanIndex = 0;
    InterpolateReference(store.Grid, x, scanIndex);
    store.ScanIndex[i] = static_cast<int16_t>(scanIndex);
    store.Difference[i] = difference;
    store.Level[i] = level;
  }

  FakeFiles fake;
  FakeFilesScope scope{fake, run};
};

TEST_F(ResultFilesTest, FourFilesLineByLine) {
  FillLinearGrid(10.0);
  store.PointCount = 4;
  SetPoint(1, 1.0, -2.5, 498);     // on GridX[1]: index 1
  SetPoint(2, 0.5, 0.5, 495);      // below the grid: not in FD3
  SetPoint(3, 2.5, 0.25, 498);     // midway between 2 and 3: the upper index
  SetPoint(4, 1000.0, -0.5, 505);  // the last grid point is inside
  store.Mean = Extended(1) / Extended(3);  // written whole, not narrowed to 64 bits
  store.StdDev = 0.25;
  WriteAll();

  EXPECT_EQ(fake.files[StatisticsFilePath], "4\r\n 3.33333333333333E-0001\r\n" + Quarter + "\r\n");
  EXPECT_EQ(fake.files[CommaTablePath], "4\r\n" + One + "," + MinusTwoAndHalf + "\r\n" +  //
                                            Half + "," + Half + "\r\n" +                 //
                                            " 2.50000000000000E+0000," + Quarter + "\r\n" +
                                            " 1.00000000000000E+0003,-5.00000000000000E-0001\r\n");
  EXPECT_EQ(fake.files[BlankTablePath], One + "  " + MinusTwoAndHalf + "\r\n" +  //
                                            Half + "  " + Half + "\r\n" +        //
                                            " 2.50000000000000E+0000  " + Quarter + "\r\n" +
                                            " 1.00000000000000E+0003  -5.00000000000000E-0001\r\n");
  EXPECT_EQ(fake.files[GridIndexTablePath], "3\r\n1  498\r\n3  498\r\n1000  505\r\n");
  EXPECT_EQ(store.InRangeCount, 3);
  EXPECT_EQ(store.GridIndex[1], 1);
  EXPECT_EQ(store.GridIndex[2], 0) << "a point outside keeps its zero";
  EXPECT_EQ(store.GridIndex[3], 3);
  EXPECT_EQ(store.GridIndex[4], 1000);
  EXPECT_EQ(fake.openHandles, 0);
  EXPECT_EQ(LastIoCode, 0);
}

// 49- and 50-byte rows against 128-byte blocks: over 128 rows a row begins at every position
// of the block, so rows that fit, that fill the block exactly and that cross into the next
// all occur. Both tables hold the same rows, and every block but the last goes out whole.
TEST_F(ResultFilesTest, DifferenceRowsAtEveryPositionOfTheBlock) {
  store.PointCount = 130;
  std::string comma = "130\r\n";
  std::string blank;
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    SetPoint(i, i % 2 == 0 ? 0.5 : 1.0, i % 3 == 0 ? -2.5 : 0.25, 500);
    const std::string x = i % 2 == 0 ? Half : One;
    const std::string d = i % 3 == 0 ? MinusTwoAndHalf : Quarter;
    comma += x + "," + d + "\r\n";
    blank += x + "  " + d + "\r\n";
  }
  WriteDifferenceTables(file, store, run.Forms);
  EXPECT_EQ(LastIoCode, 0);
  EXPECT_EQ(fake.files[CommaTablePath], comma);
  EXPECT_EQ(fake.files[BlankTablePath], blank);
  std::map<std::string, std::vector<int32_t>> counts;
  for (const auto& w : fake.writes) counts[w.path].push_back(w.count);
  for (const auto& [path, sizes] : counts) {
    const std::size_t total = fake.files[path].size();
    ASSERT_EQ(sizes.size(), (total + 127) / 128) << path;
    for (std::size_t k = 0; k + 1 < sizes.size(); ++k) EXPECT_EQ(sizes[k], 128) << path << " " << k;
  }
}

// Grid-index rows of 6 to 17 bytes against 128-byte blocks: rows that fit, fill and cross.
TEST_F(ResultFilesTest, GridIndexRowsOfEveryLengthAcrossBlocks) {
  FillLinearGrid(10.0);
  store.PointCount = 300;
  std::string expected = "300\r\n";
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    const int32_t level = i % 5 == 0 ? -2147483647 - 1 : (i % 3 == 0 ? -i : i * 7919);
    SetPoint(i, i, 0.0, level);
    expected += std::to_string(i) + "  " + std::to_string(level) + "\r\n";
  }
  WriteGridIndexTable(file, store);
  EXPECT_EQ(LastIoCode, 0);
  EXPECT_EQ(fake.files[GridIndexTablePath], expected);
  ASSERT_EQ(fake.writes.size(), (expected.size() + 127) / 128);
  for (std::size_t k = 0; k + 1 < fake.writes.size(); ++k) EXPECT_EQ(fake.writes[k].count, 128) << k;
}

TEST_F(ResultFilesTest, PointsOutsideTheGridGiveACountOfZero) {
  FillLinearGrid(1.0);
  store.PointCount = 2;
  SetPoint(1, 0.0, 1.0, 400);
  SetPoint(2, 1001.0, -2.5, 750);
  store.Mean = 0.5;
  store.StdDev = 0.25;
  WriteAll();

  EXPECT_EQ(fake.files[StatisticsFilePath], "2\r\n" + Half + "\r\n" + Quarter + "\r\n");
  EXPECT_EQ(fake.files[CommaTablePath], "2\r\n 0.00000000000000E+0000," + One + "\r\n" +
                                            " 1.00100000000000E+0003," + MinusTwoAndHalf + "\r\n");
  EXPECT_EQ(fake.files[BlankTablePath], " 0.00000000000000E+0000  " + One + "\r\n" +
                                            " 1.00100000000000E+0003  " + MinusTwoAndHalf + "\r\n");
  EXPECT_EQ(fake.files[GridIndexTablePath], "0\r\n");
}

TEST_F(ResultFilesTest, NegativeCountWritesTheCountAlone) {
  store.PointCount = -3;
  store.Mean = -Extended(0);
  store.StdDev = -Extended(0);
  WriteAll();

  EXPECT_EQ(fake.files[StatisticsFilePath],
            "-3\r\n-0.00000000000000E+0000\r\n-0.00000000000000E+0000\r\n");
  EXPECT_EQ(fake.files[CommaTablePath], "-3\r\n");
  ASSERT_EQ(fake.files.count(BlankTablePath), 1u);
  EXPECT_EQ(fake.files[BlankTablePath], "");
  EXPECT_EQ(fake.files[GridIndexTablePath], "0\r\n");
}

TEST_F(ResultFilesTest, FailureToCreateTheThirdFileStopsAtIt) {
  FillLinearGrid(1.0);
  store.PointCount = 2;
  SetPoint(1, 1.5, 1.0, 400);
  SetPoint(2, 2.5, -2.5, 750);
  fake.files[BlankTablePath] = "FD2 of an earlier run\r\n";
  fake.files[GridIndexTablePath] = "FD3 of an earlier run\r\n";

  WriteStatisticsFile(run.StatisticsFile, store);
  // FD1 is created, asked its kind, written once (at its close) and closed; then FD2 is created.
  fake.fault = {static_cast<int32_t>(fake.log.size()) + 5, 5, false};
  try {
    WriteDifferenceTables(file, store, run.Forms);
    FAIL() << "no error raised";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.IoCode(), 5);
  }
  EXPECT_EQ(LastIoCode, 0) << "the check takes the code";
  EXPECT_EQ(fake.files[StatisticsFilePath].size(), 3u + 25 + 25);
  EXPECT_EQ(fake.files[CommaTablePath].size(), 3u + 2 * 49);
  EXPECT_EQ(fake.files[BlankTablePath], "FD2 of an earlier run\r\n");
  EXPECT_EQ(fake.files[GridIndexTablePath], "FD3 of an earlier run\r\n");
  EXPECT_EQ(fake.openHandles, 0);
}

TEST_F(ResultFilesTest, FullDiskInTheCommaTableKeepsOnlyWholeBlocks) {
  store.PointCount = 10;  // FD1 holds 4 + 10 * 49 bytes: blocks end at 128 and 256
  for (int32_t i = 1; i <= store.PointCount; ++i) SetPoint(i, i, -2.5, 498);
  WriteStatisticsFile(run.StatisticsFile, store);  // one write, at its close
  // FD1 is created and asked its kind; its first block is written, its second fails.
  fake.fault = {static_cast<int32_t>(fake.log.size()) + 4, 112, true};
  try {
    WriteDifferenceTables(file, store, run.Forms);
    FAIL() << "no error raised";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.IoCode(), 112);
  }
  const std::string& fd1 = fake.files[CommaTablePath];
  EXPECT_EQ(fd1.size(), 128u);
  EXPECT_EQ(fd1.substr(0, 4 + 49), "10\r\n" + One + "," + MinusTwoAndHalf + "\r\n");
  EXPECT_EQ(fake.files.count(BlankTablePath), 0u);
  // The run stops at the line whose write failed: no later line is offered.
  EXPECT_EQ(fake.writes.size(), 3u);
}

// The longest grid-index row ("1000  -2147483648", 19 bytes with its line end) begins at every
// offset of the block over 128 rows. The bytes must be the rows', and a row that fills or
// crosses a block hands it over within the row: when that write fails, the run stops at that
// row, before the next point is looked up, with the blocks before it whole in the file.
TEST_F(ResultFilesTest, LongestGridIndexRowAtEveryOffsetOfTheBlock) {
  FillLinearGrid(1.0);
  const std::string row = "1000  -2147483648\r\n";
  const auto rowLength = static_cast<int32_t>(row.size());
  store.PointCount = 130;
  std::string expected = "130\r\n";
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    SetPoint(i, 1000.0, 0.0, -2147483647 - 1);
    expected += row;
  }
  WriteGridIndexTable(file, store);
  EXPECT_EQ(LastIoCode, 0);
  EXPECT_EQ(fake.files[GridIndexTablePath], expected);
  ASSERT_EQ(fake.writes.size(), (expected.size() + 127) / 128);
  for (std::size_t k = 0; k + 1 < fake.writes.size(); ++k)
    EXPECT_EQ(fake.writes[k].count, 128) << k;

  // Block k is completed by the first row that reaches 128 * k; as the length 19 is prime to
  // 128, the rows that complete blocks 1..19 begin at 19 different offsets: those of every row
  // that fills its block exactly or crosses it.
  const auto header = static_cast<int32_t>(std::string("130\r\n").size());
  for (int32_t k = 1; k <= rowLength; ++k) {
    int32_t completing = 1;
    while (header + completing * rowLength < 128 * k) ++completing;
    fake = FakeFiles{};
    LastIoCode = 0;
    for (int32_t i = 1; i <= store.PointCount; ++i) store.GridIndex[i] = 0;
    // FD3 is created and asked its kind; then its k-th write fails, and every one after it.
    fake.fault = {2 + k, 112, true};
    EXPECT_THROW(WriteGridIndexTable(file, store), EInOutError) << k;
    EXPECT_EQ(store.GridIndex[completing], 1000) << "block " << k;
    EXPECT_EQ(store.GridIndex[completing + 1], 0)
        << "block " << k << " went on past row " << completing;
    EXPECT_EQ(fake.files[GridIndexTablePath],
              expected.substr(0, 128 * static_cast<std::size_t>(k - 1)))
        << "block " << k;
    file = TextFile{};
    file.Calls = FakeFilesScope::Calls();
  }
}

// A difference row that fills or crosses a block hands it over within the row: when that write
// fails, the run stops at that row, before the next row's forms are made (they are made row by
// row, just before each row is written; a writer that made them all first would need another
// witness of the row it stopped at). The comma table's
// rows of 49 bytes after its 5-byte header end at every offset of the block over 128 rows;
// row 107 ends exactly at the end of block 41.
TEST_F(ResultFilesTest, DifferenceRowThatCompletesABlockHandsItOverWithinTheRow) {
  store.PointCount = 130;
  for (int32_t i = 1; i <= store.PointCount; ++i) SetPoint(i, i * 0.5, -2.5, 500);
  WriteDifferenceTables(file, store, run.Forms);
  const std::string complete = fake.files[CommaTablePath];
  const auto rowLength = static_cast<int32_t>(2 * 23 + 1 + 2);
  const auto header = static_cast<int32_t>(std::string("130\r\n").size());
  const auto blocks = static_cast<int32_t>(complete.size() / 128);
  for (int32_t k = 1; k <= blocks; ++k) {
    int32_t completing = 1;
    while (header + completing * rowLength < 128 * k) ++completing;
    fake = FakeFiles{};
    LastIoCode = 0;
    run.Forms = DifferenceForms{};
    file = TextFile{};
    file.Calls = FakeFilesScope::Calls();
    // FD1 is created and asked its kind; then its k-th write fails, and every one after it.
    fake.fault = {2 + k, 112, true};
    EXPECT_THROW(WriteDifferenceTables(file, store, run.Forms), EInOutError) << k;
    EXPECT_NE(run.Forms.Rows[completing].SampleX[0], '\0') << "block " << k;
    EXPECT_EQ(run.Forms.Rows[completing + 1].SampleX[0], '\0')
        << "block " << k << " went on past row " << completing;
    EXPECT_EQ(fake.files[CommaTablePath], complete.substr(0, 128 * static_cast<std::size_t>(k - 1)))
        << "block " << k;
  }
}

// Each result file on a character device: every line reaches it at its end, as one write, in
// the difference tables and the grid-index table as in the statistics file.
TEST_F(ResultFilesTest, EveryLineGoesOutAtItsEndOnACharacterDevice) {
  FillLinearGrid(10.0);
  store.PointCount = 5;
  SetPoint(1, 1.0, -2.5, 498);
  SetPoint(2, 0.5, 0.5, 495);
  SetPoint(3, 2.5, 0.25, -2147483647 - 1);
  SetPoint(4, 1000.0, -0.5, 505);
  SetPoint(5, 999.5, 0.25, 7);
  store.Mean = 0.5;
  store.StdDev = 0.25;
  for (const char* path :
       {StatisticsFilePath, CommaTablePath, BlankTablePath, GridIndexTablePath}) {
    fake.kinds[path] = platform::FileKind::Character;
  }
  WriteAll();
  EXPECT_EQ(LastIoCode, 0);
  std::map<std::string, std::vector<int32_t>> counts;
  for (const auto& w : fake.writes) counts[w.path].push_back(w.count);
  for (const char* path :
       {StatisticsFilePath, CommaTablePath, BlankTablePath, GridIndexTablePath}) {
    const std::string& content = fake.files[path];
    std::vector<int32_t> lines;
    for (std::size_t start = 0, end; (end = content.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      lines.push_back(static_cast<int32_t>(end + 2 - start));
    }
    EXPECT_GE(lines.size(), 3u) << path;
    EXPECT_EQ(counts[path], lines) << path << ": " << content;
  }

  // The same bytes as on disk files, where the rows are laid out in place.
  const std::map<std::string, std::string> onDevices = fake.files;
  fake.kinds.clear();
  fake.files.clear();
  WriteAll();
  EXPECT_EQ(fake.files, onDevices);

  // A failed line goes no further: the grid-index table's count line fails, and no row follows.
  fake.kinds[GridIndexTablePath] = platform::FileKind::Character;
  fake.files.clear();
  fake.log.clear();
  WriteAll();
  const int32_t header = fake.CallNumber(std::string("Write ") + GridIndexTablePath);
  ASSERT_GT(header, 0);
  fake.files.clear();
  fake.log.clear();
  fake.writes.clear();
  fake.fault = {header, 23, false};
  EXPECT_THROW(WriteAll(), EInOutError);
  int32_t gridWrites = 0;
  for (const auto& w : fake.writes) gridWrites += w.path == GridIndexTablePath ? 1 : 0;
  EXPECT_EQ(gridWrites, 1) << "a row was written after the failed count line";
}

}  // namespace
}  // namespace curves
