#include "replay/RealDistance.h"

#include <cstring>

#include "number/ParseNumber.h"
#include "number/RealForm.h"
#include "runtime/Errors.h"
#include "runtime/NumericEnvironment.h"

namespace curves::replay {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The place of a 64-bit real on the number line, as a signed count of reals from zero.
int64_t Place(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  constexpr uint64_t SignBit = uint64_t{1} << 63;
  int64_t magnitude = static_cast<int64_t>(bits & ~SignBit);
  return (bits & SignBit) != 0 ? -magnitude : magnitude;
}

// The value of the form at `start` as the program would store it; nothing beyond the range.
std::optional<double> ReadForm(std::string_view text, std::size_t start) {
  const char* token = text.data() + start;
  int32_t length = RealFormWidth;
  // A blank stands where a non-negative value has no sign.
  if (*token == ' ') {
    ++token;
    --length;
  }
  try {
    RealParse parsed = ParseReal(token, length);
    if (parsed.errorPosition != 0) return std::nullopt;
    return NarrowToReal64(parsed.value);
  } catch (const Exception&) {
    // A conversion that raised may leave the unit's fault state behind (a pending fault, a
    // register in use): set up again, as the program does before its failure report, so that
    // the next reading on this thread starts from the same environment.
    InitNumericEnvironment();
    return std::nullopt;
  }
}

}  // namespace

bool IsRealFormAt(std::string_view text, std::size_t start) {
  if (start + RealFormWidth > text.size()) return false;
  const char* f = text.data() + start;
  if (f[0] != ' ' && f[0] != '-') return false;
  if (!IsDigit(f[1]) || f[2] != '.' || f[17] != 'E' || (f[18] != '+' && f[18] != '-')) {
    return false;
  }
  for (int i = 3; i < 17; ++i) {
    if (!IsDigit(f[i])) return false;
  }
  for (int i = 19; i < RealFormWidth; ++i) {
    if (!IsDigit(f[i])) return false;
  }
  return true;
}

uint64_t UlpsApart(double a, double b) {
  int64_t pa = Place(a);
  int64_t pb = Place(b);
  // Two places of opposite sign may lie more than 2^63 apart: subtract as unsigned.
  return pa >= pb ? static_cast<uint64_t>(pa) - static_cast<uint64_t>(pb)
                  : static_cast<uint64_t>(pb) - static_cast<uint64_t>(pa);
}

std::optional<uint64_t> UlpsAtDifference(std::string_view first, std::string_view second,
                                         std::size_t column) {
  std::size_t lowest = column >= RealFormWidth - 1 ? column - (RealFormWidth - 1) : 0;
  for (std::size_t start = lowest; start <= column; ++start) {
    if (!IsRealFormAt(first, start) || !IsRealFormAt(second, start)) continue;
    std::optional<double> a = ReadForm(first, start);
    std::optional<double> b = ReadForm(second, start);
    if (!a || !b) return std::nullopt;
    return UlpsApart(*a, *b);
  }
  return std::nullopt;
}

}  // namespace curves::replay
