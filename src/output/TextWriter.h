#pragma once
// The write side of TextFile. Bytes wait in the 128-byte buffer and reach the platform in
// whole blocks as the buffer fills, the rest at CloseFile; each transfer is one write call.

#include <cstdint>

#include "input/TextFile.h"
#include "runtime/Extended.h"

namespace curves {

// Creates the named file, or empties an existing one, for writing; an empty name takes the
// process's standard output (never closed by CloseFile). 102 for a file never named.
void CreateForWriting(TextFile& file);

void WriteInteger(TextFile& file, int32_t value);  // "-2147483648" .. "2147483647"
void WriteReal(TextFile& file, Extended value);    // the 23-character real form
void WriteChar(TextFile& file, unsigned char byte);
void WriteText(TextFile& file, const char* text, int32_t length);
void WriteLine(TextFile& file);  // CR LF, then the line-end action

}  // namespace curves
