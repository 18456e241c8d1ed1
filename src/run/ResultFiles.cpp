#include "run/ResultFiles.h"

#include <cstring>

#include "grid/GridLookup.h"
#include "number/RealForm.h"
#include "text/TextWriter.h"
#include "platform/DataDirectory.h"
#include "run/RunData.h"
#include "runtime/DecimalText.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"

namespace curves {

namespace {

constexpr char ColumnGap[] = "  ";
constexpr int32_t ColumnGapLength = 2;
constexpr char Comma[] = ",";

// One row of a difference table by the writes one by one: the gap of one byte as WriteChar,
// of two as WriteText. Out of line, so that the row below keeps its call cheap.
[[gnu::noinline]] void WriteFormRowInPieces(TextFile& file, const RowForms& row, const char* gap,
                                            int32_t gapLength) {
  WriteRealForm(file, row.SampleX);
  if (gapLength == 1) {
    WriteChar(file, static_cast<unsigned char>(gap[0]));
  } else {
    WriteText(file, gap, gapLength);
  }
  WriteRealForm(file, row.Difference);
  WriteLine(file);
}

// One row of a difference table: the two forms with the gap between them, then the line end.
// On a file that does not hand each line over, the row's bytes go in as one text: a row that
// fits into the buffer without filling it is copied there directly; any other row completes
// the block, which goes out within the row as it would with the pieces, and begins the next.
// Only after a failed hand-over do the two differ (the text drops the rest of the row, the
// pieces would keep their later parts waiting), and the row's check then ends the run, with
// those waiting bytes never handed over: the file is the same either way.
template <std::size_t GapSize>
void WriteFormRow(TextFile& file, const RowForms& row, const char (&gap)[GapSize]) {
  constexpr auto GapLength = static_cast<int32_t>(GapSize - 1);  // without the terminator
  constexpr int32_t Length = 2 * RealFormWidth + GapLength + 2;
  const auto put = [&](unsigned char* out) {
    std::memcpy(out, row.SampleX, RealFormWidth);
    std::memcpy(out + RealFormWidth, gap, GapLength);
    std::memcpy(out + RealFormWidth + GapLength, row.Difference, RealFormWidth);
    std::memcpy(out + 2 * RealFormWidth + GapLength, "\r\n", 2);
  };
  if (unsigned char* out = LineRoom(file, Length)) {
    put(out);
    file.Position += Length;
    return;
  }
  if (file.Mode == FileMode::Output && !file.HandEachLine) {
    unsigned char text[static_cast<std::size_t>(Length)];
    put(text);
    WriteStraddlingText(file, reinterpret_cast<const char*>(text), Length);
    return;
  }
  WriteFormRowInPieces(file, row, gap, GapLength);
}

// The longest integer form of a 32-bit value: "-2147483648".
constexpr int32_t IntegerFormWidth = 11;

// The bytes of one row of the grid-index table at `out`; gives their count.
int32_t PutIndexRow(char* out, int32_t index, int32_t level) {
  int32_t length = FormatDecimal(index, out);
  std::memcpy(out + length, ColumnGap, ColumnGapLength);
  length += ColumnGapLength;
  length += FormatDecimal(level, out + length);
  std::memcpy(out + length, "\r\n", 2);
  return length + 2;
}

[[gnu::noinline]] void WriteIndexRowInPieces(TextFile& file, int32_t index, int32_t level) {
  WriteInteger(file, index);
  WriteText(file, ColumnGap, ColumnGapLength);
  WriteInteger(file, level);
  WriteLine(file);
}

// One row of the grid-index table, as one text in the same way as a difference row: straight
// into the buffer when even the longest row would fit there without filling it.
void WriteIndexRow(TextFile& file, int32_t index, int32_t level) {
  constexpr int32_t LongestRow = 2 * IntegerFormWidth + ColumnGapLength + 2;
  if (unsigned char* out = LineRoom(file, LongestRow)) {
    file.Position += PutIndexRow(reinterpret_cast<char*>(out), index, level);
    return;
  }
  if (file.Mode == FileMode::Output && !file.HandEachLine) {
    // The longest row does not fit without filling the buffer; this one may.
    char text[LongestRow];
    const int32_t length = PutIndexRow(text, index, level);
    if (unsigned char* out = LineRoom(file, length)) {
      std::memcpy(out, text, static_cast<std::size_t>(length));
      file.Position += length;
      return;
    }
    WriteStraddlingText(file, text, length);
    return;
  }
  WriteIndexRowInPieces(file, index, level);
}

}  // namespace

void WriteStatisticsFile(TextFile& file, const RunData& store) {
  BindFileName(file, StatisticsFilePath);
  CreateForWriting(file);
  CheckIo();
  WriteInteger(file, store.PointCount);
  WriteLine(file);
  CheckIo();
  // The full extended values: they are never rounded to 64 bits.
  WriteReal(file, store.Mean);
  WriteLine(file);
  CheckIo();
  WriteReal(file, store.StdDev);
  WriteLine(file);
  CheckIo();
  CloseFile(file);
  CheckIo();
}

void WriteDifferenceTables(TextFile& file, const RunData& store, DifferenceForms& forms) {
  BindFileName(file, CommaTablePath);
  CreateForWriting(file);
  CheckIo();
  WriteInteger(file, store.PointCount);
  WriteLine(file);
  CheckIo();
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    RowForms& row = forms.Rows[i];
    FormatReal(store.SampleX[i], row.SampleX);
    FormatReal(store.Difference[i], row.Difference);
    WriteFormRow(file, row, Comma);
    CheckIo();
  }
  CloseFile(file);
  CheckIo();

  BindFileName(file, BlankTablePath);
  CreateForWriting(file);
  CheckIo();
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    WriteFormRow(file, forms.Rows[i], ColumnGap);
    CheckIo();
  }
  CloseFile(file);
  CheckIo();
}

void WriteGridIndexTable(TextFile& file, RunData& store) {
  BindFileName(file, GridIndexTablePath);
  CreateForWriting(file);
  CheckIo();

  // Counted before the header, which holds it; the rows below then match it one for one.
  store.InRangeCount = 0;
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    if (InGridRange(store.Grid, store.SampleX[i])) store.InRangeCount = GuardedAdd32(store.InRangeCount, 1);
  }
  WriteInteger(file, store.InRangeCount);
  WriteLine(file);
  CheckIo();

  for (int32_t i = 1; i <= store.PointCount; ++i) {
    if (!InGridRange(store.Grid, store.SampleX[i])) continue;
    store.GridIndex[i] = NearestGridIndex(store.Grid, store.SampleX[i], store.ScanIndex[i]);
    WriteIndexRow(file, store.GridIndex[i], store.Level[i]);
    CheckIo();
  }
  CloseFile(file);
  CheckIo();
}

}  // namespace curves
