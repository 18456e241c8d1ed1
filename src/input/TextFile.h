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

struct TextFile;
// An action chosen when the file is opened; gives 0 or the failure code.
using FileAction = int32_t (*)(TextFile&);

struct TextFile {
  static constexpr int32_t BufferCapacity = 128;
  static constexpr int32_t NameCapacity = 259;

  FileMode Mode;
  platform::Handle Handle;
  int32_t BufferSize;  // always 128 once named
  int32_t Position;    // reading: next byte to deliver; writing: bytes waiting
  int32_t End;         // reading: valid bytes in the buffer
  FileAction Transfer;  // reading: refill; writing: hand the waiting bytes to the platform
  FileAction LineEnd;   // writing: nothing, or Transfer for a character device
  FileAction Close;     // closes the handle; nothing for standard output
  char Name[NameCapacity + 1];  // empty: standard input (reading) or output (writing)
  unsigned char Buffer[BufferCapacity];
};

// The byte that ends the data; never consumed.
inline constexpr unsigned char EndMarker = 26;

// Gives the file its name (cut to 259 characters) and resets it to closed, with no actions
// and an empty buffer. Opens nothing and never fails.
void BindFileName(TextFile& file, const char* path);

// Opens the existing named file for reading, others may read it too; closes it first if open.
// On failure stores the platform's code and leaves the file closed.
void OpenForReading(TextFile& file);

// The close action of a named file: marks it closed, then releases the handle (the mode stays
// closed when that fails). Gives 0 or the platform's code.
int32_t CloseHandleAction(TextFile& file);

// Writing: hands the waiting bytes over first (a failure there stores its code and leaves the
// file open). Then runs the close action. 103 for a file not open.
void CloseFile(TextFile& file);

}  // namespace curves
