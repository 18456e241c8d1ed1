#pragma once
// The read side of TextFile: bytes, blanks, number tokens and line ends. Nothing here raises
// or looks at LastIoCode: a failure stores its code (replacing any earlier one) and reading
// goes on; the statement's CheckIo reports the last code stored.

#include <cstdint>

#include "text/TextFile.h"
#include "runtime/Extended.h"

namespace curves {

// The next byte, or the end marker 26 at the end of the data (a byte 26 in the file, the end
// of the file, a failed read, or a file not open for reading, which stores 104). The end
// marker is never consumed: once met, every later call delivers it again. A failed read
// stores the platform's code and leaves the buffer empty, so the next call asks again.
unsigned char NextByte(TextFile& file);

// Makes the byte just delivered (never the end marker) the next one again.
void StepBack(TextFile& file);

// Skips bytes 0..32 except 26. True at the end of the data; otherwise the next byte is a
// token byte and has not been consumed.
bool SkipBlanks(TextFile& file);

// One token: the run of bytes 33..255 after the blanks, converted; the blank that ends it
// stays in the input. At the end of the data before any token: 0 (+0 for a real) and code
// 100. An invalid token, or a run longer than 32 (integer) or 64 (real) bytes, which is
// consumed whole: 0 (+0) and code 106. Example: "  -12 7" gives -12 and leaves " 7".
int32_t ReadInteger(TextFile& file);
Extended ReadReal(TextFile& file);

// Discards everything up to and including the next line end: CR LF, CR alone, or LF alone.
void ReadLine(TextFile& file);

}  // namespace curves
