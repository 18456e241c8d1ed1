#pragma once
// Decimal text of a signed integer: "-" for a negative value, then the digits of the magnitude
// without leading zeros ("0" for zero). Shared by the integer form of the result files, the
// generic I/O message and the failure report.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/ByteOrder.h"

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
// indices and most levels) inline, from digit pairs in 32-bit arithmetic: no call a row of
// the grid-index table.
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

// The texts of 0..999, each in the bytes of a 32-bit word, first digit lowest, with its length
// in the top byte.
inline constexpr std::array<uint32_t, 1000> ShortDecimalTexts = [] {
  std::array<uint32_t, 1000> texts{};
  for (uint32_t n = 0; n < 1000; ++n) {
    const uint32_t length = n < 10 ? 1 : n < 100 ? 2 : 3;
    uint32_t word = length << 24;
    uint32_t rest = n;
    for (uint32_t i = length; i-- > 0; rest /= 10) word |= ('0' + rest % 10) << (8 * i);
    texts[n] = word;
  }
  return texts;
}();
static_assert(ShortDecimalTexts[7] == (0x0100'0000u | '7') &&
              ShortDecimalTexts[498] == (0x0300'0000u | '8' << 16 | '9' << 8 | '4'));

// FormatDecimal's text and length, where `out` has room for 4 bytes more than the text: a value
// of 0..999 (most grid indices and levels) comes from one table entry, its whole word put at
// `out`, the bytes past the text none of it (the next bytes written overwrite them): a load
// and a store, where FormatDecimal computes the digit pairs (see the benchmark,
// wide-through-zero).
inline int FormatDecimalWithRoom(int64_t value, char* out) {
  if (static_cast<uint64_t>(value) >= 1000) return FormatDecimal(value, out);
  const uint32_t word = ShortDecimalTexts[static_cast<std::size_t>(value)];
  StoreLittle(out, word);
  return static_cast<int>(word >> 24);
}

}  // namespace curves
