#pragma once
// The buffered text file shared by reading and writing. It holds its 128-byte buffer and its
// name inside itself, so opening, reading and writing allocate nothing. File operations never
// raise: a failure stores its code in LastIoCode and the operation returns; the caller's
// CheckIo ends the statement. Nothing here has a destructor: a failed run leaves an open file
// exactly as it is.

#include <cstdint>

#include "platform/FileCalls.h"

namespace curves {

// None: never given a name. Closed, Input (open for reading), Output (open for writing).
enum class FileMode : int32_t { None = 0, Closed, Input, Output };

// Zero-filled, a TextFile is in mode None and uses the native file layer.
struct TextFile {
  static constexpr int32_t BufferCapacity = 128;
  static constexpr int32_t NameCapacity = 259;
  // Room around the 128-byte block, which every read and write still moves whole. Before it,
  // reading may carry the unread end of the last block, so that a token across a refill lies
  // in one piece; after it, a scan may read whole words past the data, and writing may lay a
  // row out past the block's end before the block goes out.
  static constexpr int32_t CarryCapacity = 64;
  static constexpr int32_t SpillCapacity = 64;

  FileMode Mode;
  platform::Handle Handle;
  // Reading: the next byte to deliver, below 0 while it lies in the carry; writing: the bytes
  // waiting.
  int32_t Position;
  // Reading: valid bytes in the block. The byte after them, Buffer()[End], is always BlockStop
  // while the file is open for reading, so that a scan stops there without a bounds test.
  int32_t End;
  int64_t BufferStart;  // reading: offset in the file of Buffer()[0]
  bool HandEachLine;    // writing to a character device: each line goes out at its end
  bool OwnsHandle;      // closing releases the handle; standard output's is never released
  // The file layer this file works on; null for the native one, which creating a file for
  // writing then names here, so that no hand-over asks again. A test puts its double here.
  const platform::FileCalls* Calls;
  char Name[NameCapacity + 1];  // empty: standard input (reading) or output (writing)
  unsigned char Bytes[CarryCapacity + BufferCapacity + SpillCapacity];

  // The block: Position and End count from here (reading may step below it into the carry).
  unsigned char* Buffer() { return Bytes + CarryCapacity; }
  const unsigned char* Buffer() const { return Bytes + CarryCapacity; }
};

// The byte that ends the data; never consumed.
inline constexpr unsigned char EndMarker = 26;
// Bytes 0..LastBlank but the end marker are blanks; the bytes above it make tokens.
inline constexpr unsigned char LastBlank = 32;

// Reading: the byte put after the block's bytes. A token byte that fits nowhere in a number, so
// that a scan for a number stops there, and one that ended there is never taken as complete: a
// token that reaches it is cut by the block's end (its place tells it from the same byte in
// the data).
inline constexpr unsigned char BlockStop = 0xFF;

// The file layer of `file`.
inline const platform::FileCalls& FileLayer(const TextFile& file) {
  return file.Calls != nullptr ? *file.Calls : platform::NativeFileCalls();
}

// Reading: the offset in the file of the byte that NextByte delivers next (at the end of the
// file, its length). Nothing in a run needs it; it lets a tool name where a token stands.
inline int64_t ReadOffset(const TextFile& file) { return file.BufferStart + file.Position; }

// Gives the file its name (cut to 259 characters) and resets it to closed with an empty
// buffer; the file layer stays. Opens nothing and never fails.
void BindFileName(TextFile& file, const char* path);

// Opens the existing named file for reading, others may read it too; closes it first if open.
// On failure stores the platform's code and leaves the file closed.
void OpenForReading(TextFile& file);

// Reading: carries the unread bytes (at most CarryCapacity of them) to just before the block,
// where Position then points, and refills the block with one read of up to 128 bytes. At the
// end of the file the block holds the end marker alone. Gives 0 or the platform's code (the
// block then stays empty); a broken pipe is the end of the data, not a failure.
int32_t RefillBuffer(TextFile& file);

// Writing: hands the waiting bytes to the platform in one call. The position is reset before
// the call, so a failed block is lost rather than offered again. Gives 0 or the code.
int32_t HandOverBuffer(TextFile& file);

// Writing: hands the waiting bytes over first (a failure there stores its code and leaves the
// file open). Then releases the handle if the file owns it, marking it closed (it stays
// closed when the release fails). 103 for a file not open.
void CloseFile(TextFile& file);

}  // namespace curves
