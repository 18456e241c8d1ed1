#pragma once
// Decimal text of a signed integer: "-" for a negative value, then the digits of the magnitude
// without leading zeros ("0" for zero). Shared by the integer form of the result files, the
// generic I/O message and the failure report.

#include <cstdint>

namespace curves {

// Largest text: "-9223372036854775808", 20 characters.
inline constexpr int DecimalTextCapacity = 20;

// Writes the text to `out` (room for DecimalTextCapacity bytes, no terminator) and returns its
// length. Example: -2147483648 gives "-2147483648" and 11.
int FormatDecimal(int64_t value, char* out);

}  // namespace curves
