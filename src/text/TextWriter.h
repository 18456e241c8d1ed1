#pragma once
// The write side of TextFile. Bytes wait in the 128-byte buffer and reach the platform in
// whole blocks as the buffer fills, the rest at CloseFile; each transfer is one write call,
// and a block whose write fails is lost. None of these raises: a failure stores its code in
// LastIoCode, replacing any earlier one, and later writes go on as before until CheckIo.
// A TextFile bound to the empty name is standard output and opens itself on its first write.

#include <cstdint>

#include "text/TextFile.h"
#include "runtime/Extended.h"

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

// A text that completes the block: for a file open for writing with at most `length` bytes of
// room left (LineRoom gave null), and `length` below the buffer's capacity. Its first bytes fill
// the buffer, which goes out, and the rest begin the next: the bytes and the hand-over of
// WriteText for this one case, with the copies at fixed places and no loop.
void WriteStraddlingText(TextFile& file, const char* text, int32_t length);

// Where a whole line of `length` bytes, its CR LF included, can go straight into the buffer,
// or null. It can when the file is open for writing, does not hand each line over, and the
// line fits without filling the buffer: then its writes one by one would only join the
// waiting bytes, with no hand-over and no failure, and the caller may put the same bytes at
// the place given and add `length` to Position instead. When null, nothing has changed and
// the caller writes the line by the operations above.
inline unsigned char* LineRoom(TextFile& file, int32_t length) {
  if (file.Mode != FileMode::Output || file.HandEachLine ||
      TextFile::BufferCapacity - file.Position <= length) {
    return nullptr;
  }
  return file.Buffer() + file.Position;
}

}  // namespace curves
