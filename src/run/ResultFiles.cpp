#include "run/ResultFiles.h"

#include <cstring>
#include <type_traits>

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

// The bytes of one row of a difference table at `out`: the two forms with the gap between
// them, then the line end. Gives their count.
template <std::size_t GapSize>
int32_t PutFormRow(unsigned char* out, const RowForms& row, const char (&gap)[GapSize]) {
  constexpr auto GapLength = static_cast<int32_t>(GapSize - 1);  // without the terminator
  constexpr int32_t Length = 2 * RealFormWidth + GapLength + 2;
  static_assert(Length <= PlacedTextCapacity);
  std::memcpy(out, row.SampleX, RealFormWidth);
  std::memcpy(out + RealFormWidth, gap, GapLength);
  std::memcpy(out + RealFormWidth + GapLength, row.Difference, RealFormWidth);
  std::memcpy(out + 2 * RealFormWidth + GapLength, "\r\n", 2);
  return Length;
}

// The rows i = 1..count of a difference table, each followed by its check: laid out in place
// as one text where the file takes lines so (the bytes and hand-overs of the writes one by
// one, TakesLinesInPlace), by the writes one by one otherwise. `prepare(i, inPlace)` makes the
// row's forms first. The question is asked once for the table: no row changes its answer.
// No row is assembled in a temporary and copied, not even one that cuts a block (see the
// benchmark).
template <std::size_t GapSize, class Prepare>
void WriteFormRows(TextFile& file, DifferenceForms& forms, int32_t count,
                   const char (&gap)[GapSize], const Prepare& prepare) {
  if (TakesLinesInPlace(file)) {
    for (int32_t i = 1; i <= count; ++i) {
      prepare(i, std::true_type{});
      // The row's check, where the row handed a block over: a row that did not stored no code,
      // and none was pending before it (the check of the line before took it), so its check
      // would find none: a row that handed nothing over makes no check.
      if (TakePlacedText(file, PutFormRow(TextPlace(file), forms.Rows[i], gap))) [[unlikely]]
        CheckIoPending();
    }
    return;
  }
  for (int32_t i = 1; i <= count; ++i) {
    prepare(i, std::false_type{});
    WriteFormRowInPieces(file, forms.Rows[i], gap, static_cast<int32_t>(GapSize - 1));
    CheckIoPending();
  }
}

// The bytes of one row of the grid-index table at `out`, which has room for 4 bytes past the
// row; gives their count.
CURVES_ALWAYS_INLINE inline int32_t PutIndexRow(char* out, int32_t index, int32_t level) {
  int32_t length = FormatDecimalWithRoom(index, out);
  std::memcpy(out + length, ColumnGap, ColumnGapLength);
  length += ColumnGapLength;
  length += FormatDecimalWithRoom(level, out + length);
  std::memcpy(out + length, "\r\n", 2);
  return length + 2;
}

CURVES_NOINLINE void WriteIndexRowInPieces(TextFile& file, int32_t index, int32_t level) {
  WriteInteger(file, index);
  WriteText(file, ColumnGap, ColumnGapLength);
  WriteInteger(file, level);
  WriteLine(file);
}

// One row of the grid-index table: the index, two blanks, the level, the line end; laid out in
// place where the file takes lines so.
void WriteIndexRow(TextFile& file, int32_t index, int32_t level) {
  // The longest row, and the room for the last word of a short level past it.
  static_assert(2 * IntegerFormWidth + ColumnGapLength + 2 + 4 <= PlacedTextCapacity);
  if (TakesLinesInPlace(file)) {
    TakePlacedText(file, PutIndexRow(reinterpret_cast<char*>(TextPlace(file)), index, level));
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
  // The forms inline where the rows go in place; a file that hands each line over (a console)
  // calls them.
  WriteFormRows(file, forms, store.PointCount, Comma, [&](int32_t i, auto inPlace) {
    RowForms& row = forms.Rows[i];
    if constexpr (decltype(inPlace)::value) {
      FormatReal64Inline(store.SampleX[i], row.SampleX);
      FormatReal64Inline(store.Difference[i], row.Difference);
    } else {
      FormatReal64(store.SampleX[i], row.SampleX);
      FormatReal64(store.Difference[i], row.Difference);
    }
  });
  CloseFile(file);
  CheckIo();

  BindFileName(file, BlankTablePath);
  CreateForWriting(file);
  CheckIo();
  // The forms made for the first table.
  WriteFormRows(file, forms, store.PointCount, ColumnGap, [](int32_t, auto) {});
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
