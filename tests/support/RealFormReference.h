#pragma once
// The real form by its plainest steps, the reference the fast formatter is compared with: the
// magnitude scaled into [1, 16) by the general ScaleByPowerOfTen, times 10^17 rounded by
// RoundToInt64, split into decimal digits one at a time, rounded half up on the 16th digit
// with an explicit carry loop, and written a character at a time. It shares only the scaling
// and the rounding steps with FormatReal, none of its digit tricks. Same contract as FormatReal:
// exactly 23 bytes to `out`, no terminator. Example: 100 gives " 1.00000000000000E+0002".

#include "runtime/Extended.h"

namespace curves::testing {

void FormatRealReference(Extended value, char* out);

}  // namespace curves::testing
