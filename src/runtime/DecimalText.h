#pragma once
// Decimal text of a signed integer: "-" for a negative value, then the digits of the magnitude
// without leading zeros ("0" for zero). Shared by the integer form of the result files, the
// generic I/O message and the failure report.

#include <array>
#include <cstddef>
#include <cstdint>

namespace curves {

// Largest text: "-9223372036854775808", 20 characters.
inline constexpr int DecimalTextCapacity = 20;
// Largest text of a 32-bit value, the integer form: "-2147483648", 11 characters.
inline constexpr int IntegerFormWidth = 11;

// Writes the text to `out` (room for DecimalTextCapacity bytes, no terminator) and returns its
// length. Example: -2147483648 gives "-2147483648" and 11.
int FormatDecimal(int64_t value, char* out);

// "00", "01", ..., "99": the two characters of n, 0 <= n < 100, at 2n; the decimal forms take
// their digits two at a time from here.
inline constexpr std::array<char, 200> DigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    pairs[static_cast<std::size_t>(2 * n)] = static_cast<char>('0' + n / 10);
    pairs[static_cast<std::size_t>(2 * n + 1)] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

}  // namespace curves
