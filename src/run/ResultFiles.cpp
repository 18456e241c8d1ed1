#include "run/ResultFiles.h"

#include <cstring>

#include "grid/GridLookup.h"
#include "number/RealForm.h"
#include "number/RealFormSteps.h"
#include "platform/DataDirectory.h"
#include "run/RunData.h"
#include "runtime/Compiler.h"
#include "runtime/DecimalText.h"
#include "runtime/IoCheck.h"
#include "runtime/NumericEnvironment.h"
#include "text/TextWriter.h"

namespace curves {

namespace {

constexpr char ColumnGap[] = "  ";
constexpr int32_t ColumnGapLength = 2;
constexpr char Comma[] = ",";

// One row of a table: straight into the buffer when even the longest row of its kind fits
// there without filling it (most rows: the bytes and hand-overs of the writes one by one,
// without them); on a file that does not hand each line over, as one text otherwise, which
// completes the block where it does not fit, as the pieces would; and by the writes one by one
// on any other file. Only after a failed hand-over do the text and the pieces differ (the text
// drops the rest of the row, the pieces would keep their later parts waiting), and the row's
// check then ends the run, with those waiting bytes never handed over: the file is the same.
// `put` lays the row's bytes out at a place and gives their count; `inPieces` writes them one
// by one.
template <int32_t Longest, class Put, class InPieces>
void WriteRow(TextFile& file, const Put& put, const InPieces& inPieces) {
  if (unsigned char* out = LineRoom(file, Longest)) {
    file.Position += put(out);
    return;
  }
  if (file.Mode == FileMode::Output && !file.HandEachLine) {
    unsigned char text[static_cast<std::size_t>(Longest)];
    const int32_t length = put(text);
    if (length < Longest) {
      if (unsigned char* out = LineRoom(file, length)) {
        std::memcpy(out, text, static_cast<std::size_t>(length));
        file.Position += length;
        return;
      }
    }
    WriteStraddlingText(file, reinterpret_cast<const char*>(text), length);
    return;
  }
  inPieces();
}

// One row of a difference table by the writes one by one: the gap of one byte as WriteChar,
// of two as WriteText. Out of line, so that the row writer keeps its call cheap.
CURVES_NOINLINE void WriteFormRowInPieces(TextFile& file, const RowForms& row, const char* gap,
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
template <std::size_t GapSize>
void WriteFormRow(TextFile& file, const RowForms& row, const char (&gap)[GapSize]) {
  constexpr auto GapLength = static_cast<int32_t>(GapSize - 1);  // without the terminator
  constexpr int32_t Length = 2 * RealFormWidth + GapLength + 2;
  const auto put = [&](unsigned char* out) {
    std::memcpy(out, row.SampleX, RealFormWidth);
    std::memcpy(out + RealFormWidth, gap, GapLength);
    std::memcpy(out + RealFormWidth + GapLength, row.Difference, RealFormWidth);
    std::memcpy(out + 2 * RealFormWidth + GapLength, "\r\n", 2);
    return Length;
  };
  WriteRow<Length>(file, put, [&] { WriteFormRowInPieces(file, row, gap, GapLength); });
}

// The bytes of one row of the grid-index table at `out`; gives their count. Inline in both
// places of the row writer (about 11 instructions a row fewer than the call).
CURVES_ALWAYS_INLINE inline int32_t PutIndexRow(char* out, int32_t index, int32_t level) {
  int32_t length = FormatDecimal(index, out);
  std::memcpy(out + length, ColumnGap, ColumnGapLength);
  length += ColumnGapLength;
  length += FormatDecimal(level, out + length);
  std::memcpy(out + length, "\r\n", 2);
  return length + 2;
}

CURVES_NOINLINE void WriteIndexRowInPieces(TextFile& file, int32_t index, int32_t level) {
  WriteInteger(file, index);
  WriteText(file, ColumnGap, ColumnGapLength);
  WriteInteger(file, level);
  WriteLine(file);
}

// One row of the grid-index table: the index, two blanks, the level, the line end.
void WriteIndexRow(TextFile& file, int32_t index, int32_t level) {
  constexpr int32_t LongestRow = 2 * IntegerFormWidth + ColumnGapLength + 2;
  WriteRow<LongestRow>(
      file, [&](unsigned char* out) { return PutIndexRow(reinterpret_cast<char*>(out), index, level); },
      [&] { WriteIndexRowInPieces(file, index, level); });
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
    FormatRealInline(store.SampleX[i], row.SampleX);
    FormatRealInline(store.Difference[i], row.Difference);
    WriteFormRow(file, row, Comma);
    CheckIoPending();
  }
  CloseFile(file);
  CheckIo();

  BindFileName(file, BlankTablePath);
  CreateForWriting(file);
  CheckIo();
  for (int32_t i = 1; i <= store.PointCount; ++i) {
    WriteFormRow(file, forms.Rows[i], ColumnGap);
    CheckIoPending();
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
    if (store.ScanIndex[i] != OutsideGrid) store.InRangeCount = GuardedAdd32(store.InRangeCount, 1);
  }
  WriteInteger(file, store.InRangeCount);
  WriteLine(file);
  CheckIo();

  for (int32_t i = 1; i <= store.PointCount; ++i) {
    if (store.ScanIndex[i] == OutsideGrid) continue;
    store.GridIndex[i] = NearestGridIndex(store.Grid, store.SampleX[i], store.ScanIndex[i]);
    WriteIndexRow(file, store.GridIndex[i], store.Level[i]);
    CheckIoPending();
  }
  CloseFile(file);
  CheckIo();
}

}  // namespace curves
