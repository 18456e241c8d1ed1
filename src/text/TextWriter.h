#pragma once
// The write side of TextFile. Bytes wait in the 128-byte buffer and reach the platform in
// whole blocks as the buffer fills, the rest at CloseFile; each transfer is one write call,
// and a block whose write fails is lost. None of these raises: a failure stores its code in
// LastIoCode, replacing any earlier one, and later writes go on as before until CheckIo.
// A TextFile bound to the empty name is standard output and opens itself on its first write.

#include <cstdint>

#include "runtime/Assert.h"
#include "runtime/Compiler.h"
#include "runtime/Extended.h"
#include "text/TextFile.h"

namespace curves {

// Creates the named file, or empties an existing one, for writing (others may read it, not
// write it); an open file is closed first. An empty name takes the process's standard output,
// which CloseFile never closes. On a console every line is handed over at its end.
// Stores 102 for a file never named; the platform's code, leaving the file closed, when the
// file cannot be created; 105, with the handle closed, for a handle of unknown kind.
void CreateForWriting(TextFile& file);

// "0", "-1", "-2147483648": no padding, no plus sign.
void WriteInteger(TextFile& file, int32_t value);
// The 23-character real form of FormatReal.
void WriteReal(TextFile& file, Extended value);

// A real form that FormatReal has already made (RealFormWidth bytes): the same bytes and the
// same hand-overs as WriteReal of its value.
void WriteRealForm(TextFile& file, const char* form);
// A byte that fills the buffer waits there until the next write or CloseFile.
void WriteChar(TextFile& file, unsigned char byte);
// The bytes as they stand; a text that fills the buffer exactly is handed over at once.
// Stores 105 and writes nothing on a file not open for writing.
void WriteText(TextFile& file, const char* text, int32_t length);
// CR LF, then the line-end action; 103 on a file not open for writing.
void WriteLine(TextFile& file);

// Laying a text out in place: a text of up to PlacedTextCapacity bytes is put straight at
// TextPlace, even where it runs past the block's end into the spill after it, and
// TakePlacedText then counts it in. No copy through a temporary and no copy of variable
// length: where the block is full, it goes out and the spilled part moves to the front with
// one copy of fixed size.
inline constexpr int32_t PlacedTextCapacity = TextFile::SpillCapacity;

inline unsigned char* TextPlace(TextFile& file) { return file.Buffer() + file.Position; }

// Out of line: the full block goes out (a failure stores its code, and the bytes past the
// block are dropped with it); then those bytes begin the next block.
void HandOverPlacedBlock(TextFile& file);

// For a file open for writing, the `length` bytes (at most PlacedTextCapacity) laid out at
// TextPlace: the bytes and the hand-over of WriteText of the same text. They join the waiting
// bytes; a text that reaches the block's end, or fills it exactly, hands the block over at
// once, as WriteText does, and one that fails drops the rest of the text. True when a block
// went out: only then can the text have stored a code.
CURVES_ALWAYS_INLINE inline bool TakePlacedText(TextFile& file, int32_t length) {
  // A full block waits at most for the next write: the text lies in the block and its spill.
  CURVES_ASSERT(file.Position >= 0 && file.Position <= TextFile::BufferCapacity);
  CURVES_ASSERT(length >= 0 && length <= PlacedTextCapacity);
  file.Position += length;
  if (file.Position < TextFile::BufferCapacity) [[likely]]
    return false;
  HandOverPlacedBlock(file);
  return true;
}

// Whether whole lines, their CR LF included, may be laid out in place as one text: the file
// is open for writing and does not hand each line over, so WriteLine's line-end action does
// nothing. Then the writes of a line one by one put the same bytes into the same blocks, and
// hand each block over within the same line. They differ only after a failed hand-over (the
// text drops the rest of the line, the pieces would keep its later parts waiting), and the
// line's check then ends the run, with those waiting bytes never handed over: the file is the
// same. Nothing a line does changes the answer, so it may be asked once for a table.
inline bool TakesLinesInPlace(const TextFile& file) {
  return file.Mode == FileMode::Output && !file.HandEachLine;
}

}  // namespace curves
