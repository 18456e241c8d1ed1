#pragma once
// The read side of TextFile: bytes, blanks, number tokens and line ends.

#include <cstdint>

#include "input/TextFile.h"
#include "runtime/Extended.h"

namespace curves {

// The next byte, or the end marker 26 at the end of the data (a byte 26 in the file, the end
// of the file, a failed read, or a file not open for reading, which stores 104).
unsigned char NextByte(TextFile& file);

// Makes the byte just delivered (never the end marker) the next one again.
void StepBack(TextFile& file);

// Skips bytes 0..32 except 26. True at the end of the data; otherwise the next byte is a
// token byte and has not been consumed.
bool SkipBlanks(TextFile& file);

// One token of at most 32 (integer) or 64 (real) bytes, converted. 106 for an invalid token.
int32_t ReadInteger(TextFile& file);
Extended ReadReal(TextFile& file);

// Discards everything up to and including the next line end: CR LF, CR alone, or LF alone.
void ReadLine(TextFile& file);

}  // namespace curves
