#pragma once
// Decimal text of a signed integer: "-" for a negative value, then the digits of the magnitude
// without leading zeros ("0" for zero). Shared by the integer form of the result files, the
// generic I/O message and the failure report.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace curves {

// Largest text: "-9223372036854775808", 20 characters.
inline constexpr int DecimalTextCapacity = 20;
// Largest text of a 32-bit value, the integer form: "-2147483648", 11 characters.
inline constexpr int IntegerFormWidth = 11;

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

// Any value, out of line: FormatDecimal leaves it the negative values and those from 10,000 on.
int FormatAnyDecimal(int64_t value, char* out);

// Writes the text to `out` (room for DecimalTextCapacity bytes, no terminator) and returns its
// length. Example: -2147483648 gives "-2147483648" and 11. The forms of 0..9999 (the grid
// indices and most levels) inline, from digit pairs in 32-bit arithmetic: measured on the
// example data, 12 instructions a row of the grid-index table fewer than the call.
inline int FormatDecimal(int64_t value, char* out) {
  if (static_cast<uint64_t>(value) >= 10'000) return FormatAnyDecimal(value, out);
  const auto n = static_cast<uint32_t>(value);
  if (n < 10) {
    out[0] = static_cast<char>('0' + n);
    return 1;
  }
  if (n < 100) {
    std::memcpy(out, &DigitPairs[2 * n], 2);
    return 2;
  }
  const uint32_t high = n / 100;
  const uint32_t low = n % 100;
  if (high < 10) {
    out[0] = static_cast<char>('0' + high);
    std::memcpy(out + 1, &DigitPairs[2 * low], 2);
    return 3;
  }
  std::memcpy(out, &DigitPairs[2 * high], 2);
  std::memcpy(out + 2, &DigitPairs[2 * low], 2);
  return 4;
}

}  // namespace curves
