#include "runtime/DecimalText.h"

#include <cstring>

namespace curves {

namespace {

// The digits of n (at most 20; 0 has one): the first power of ten above n, 10^1 .. 10^19; n at or
// beyond 10^19 has 20 digits.
int DigitCount(uint64_t n) {
  int count = 1;
  for (uint64_t power = 10; count < 20 && n >= power; power *= 10) ++count;
  return count;
}

}  // namespace

int FormatAnyDecimal(int64_t value, char* out) {
  // The magnitude as unsigned, so that the most negative value needs no special case.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  int length = 0;
  if (value < 0) out[length++] = '-';
  length += DigitCount(magnitude);
  // From the last digit back, two at a time; an odd first digit alone.
  char* next = out + length;
  while (magnitude >= 100) {
    next -= 2;
    std::memcpy(next, &DigitPairs[static_cast<std::size_t>(2 * (magnitude % 100))], 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    std::memcpy(next - 2, &DigitPairs[static_cast<std::size_t>(2 * magnitude)], 2);
  } else {
    next[-1] = static_cast<char>('0' + magnitude);
  }
  return length;
}

}  // namespace curves
