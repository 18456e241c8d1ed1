#include "number/ParseNumber.h"

namespace curves {

namespace {

constexpr int32_t MaxSignificantHexDigits = 8;  // one 32-bit pattern

int32_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

IntegerParse Invalid(int32_t position) { return {0, position}; }

// Digits from `i` on, after a prefix: any leading zeros, then at most 8 significant digits.
IntegerParse ParseHexDigits(const char* token, int32_t length, int32_t i) {
  if (i == length) return Invalid(length + 1);  // a prefix without digits
  uint32_t pattern = 0;
  int32_t significant = 0;
  for (; i < length; ++i) {
    int32_t d = HexDigitValue(token[i]);
    if (d < 0) return Invalid(i + 1);
    if (significant == 0 && d == 0) continue;
    if (++significant > MaxSignificantHexDigits) return Invalid(i + 1);
    pattern = (pattern << 4) | static_cast<uint32_t>(d);
  }
  // The pattern read as two's complement: "$FFFFFFFF" is -1.
  return {static_cast<int32_t>(pattern), 0};
}

// [+|-] digits, in range by the value the digits spell (leading zeros never count).
IntegerParse ParseDecimal(const char* token, int32_t length, int32_t i) {
  bool negative = false;
  if (token[i] == '+' || token[i] == '-') {
    negative = token[i] == '-';
    ++i;
  }
  if (i == length) return Invalid(length + 1);  // a sign alone
  // The magnitude stays at most 2^31 + 9 before the range test stops it, so 64 bits suffice.
  const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : int64_t{INT32_MAX};
  int64_t magnitude = 0;
  for (; i < length; ++i) {
    char c = token[i];
    if (c < '0' || c > '9') return Invalid(i + 1);
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return Invalid(i + 1);
  }
  return {static_cast<int32_t>(negative ? -magnitude : magnitude), 0};
}

}  // namespace

IntegerParse ParseInteger(const char* token, int32_t length) {
  int32_t i = 0;
  while (i < length && token[i] == ' ') ++i;
  if (i == length) return Invalid(length + 1);
  if (token[i] == '$' || token[i] == 'x' || token[i] == 'X') {
    return ParseHexDigits(token, length, i + 1);
  }
  if (token[i] == '0' && i + 1 < length && (token[i + 1] == 'x' || token[i + 1] == 'X')) {
    return ParseHexDigits(token, length, i + 2);
  }
  return ParseDecimal(token, length, i);
}

}  // namespace curves
