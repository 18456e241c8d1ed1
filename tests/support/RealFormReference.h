#pragma once
// The real form computed digit by digit, as the program first did it: the reference for the
// fast formatter. Same contract as FormatReal: exactly 23 bytes to `out`, no terminator.

#include "runtime/Extended.h"

namespace curves::testing {

void FormatRealReference(Extended value, char* out);

}  // namespace curves::testing
