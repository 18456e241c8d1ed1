// Fuzz target for the two number parsers: any token of up to 64 bytes must be accepted or
// refused without a crash or undefined behaviour, and what is accepted must hold together:
// an integer token written back in its decimal form parses to the same value, and a real that
// is accepted is a number (the scale step may overflow, which is a raised error, not a crash).

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "number/ParseNumber.h"
#include "runtime/DecimalText.h"
#include "runtime/Errors.h"
#include "runtime/NumericEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (curves::InitNumericEnvironment(), true);
  (void)ready;
  if (size > static_cast<size_t>(curves::RealTokenLimit)) return 0;
  char token[curves::RealTokenLimit + 1];
  std::memcpy(token, data, size);
  token[size] = '\0';
  const auto length = static_cast<int32_t>(size);

  if (length <= curves::IntegerTokenLimit) {
    curves::IntegerParse parsed = curves::ParseInteger(token, length);
    if (parsed.errorPosition == 0) {
      char text[curves::DecimalTextCapacity];
      int n = curves::FormatDecimal(parsed.value, text);
      curves::IntegerParse again = curves::ParseInteger(text, n);
      if (again.errorPosition != 0 || again.value != parsed.value) std::abort();
    }
  }

  try {
    curves::RealParse parsed = curves::ParseReal(token, length);
    if (parsed.errorPosition == 0 && parsed.value.IsNaN()) std::abort();
  } catch (const curves::EOverflow&) {
    // A finite mantissa scaled beyond the extended range.
  }
  return 0;
}
