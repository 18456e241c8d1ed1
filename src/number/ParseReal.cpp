#include "number/ParseNumber.h"

#include "number/RealScanner.h"

namespace curves {

Extended ConvertDigitByDigit(const RealScan& s) {
  Extended m(0);
  const char* p = s.digits;
  for (int32_t k = 0; k < s.integerDigits; ++k, ++p) {
    m = m * Extended(10) + Extended(static_cast<int32_t>(DigitValue(*p)));
  }
  if (s.fractionDigits > 0) ++p;  // the point
  for (int32_t k = 0; k < s.fractionDigits; ++k, ++p) {
    m = m * Extended(10) + Extended(static_cast<int32_t>(DigitValue(*p)));
  }
  // A token given whole may hold more fraction digits than 32 bits count from the exponent;
  // beyond the scale step's limits every scale exponent gives the same result as the limit.
  int64_t e = int64_t{s.exponent} - s.fractionDigits;
  if (e > ScaleExponentLimit) e = ScaleExponentLimit;
  if (e < -ScaleExponentLimit) e = -ScaleExponentLimit;
  m = ScaleByPowerOfTen(m, static_cast<int32_t>(e));
  return s.negative ? -m : m;
}

namespace {

// The scan of the token after its leading spaces; the error position when it is invalid.
int32_t ScanToken(const char* token, int32_t length, RealScan& s) {
  const char* p = token;
  const char* const end = token + length;
  while (p < end && *p == ' ') ++p;
  s = ScanReal(p, end);
  if (s.stop != end || s.incomplete) return static_cast<int32_t>(s.stop - token) + 1;
  return 0;
}

}  // namespace

RealParse ParseReal(const char* token, int32_t length) {
  RealScan s;
  if (int32_t error = ScanToken(token, length, s); error != 0) return {Extended(0), error};
  return {ConvertScan(s), 0};
}

RealParse ParseRealDigitByDigit(const char* token, int32_t length) {
  RealScan s;
  if (int32_t error = ScanToken(token, length, s); error != 0) return {Extended(0), error};
  return {ConvertDigitByDigit(s), 0};
}

}  // namespace curves
