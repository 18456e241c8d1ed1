// Differential fuzz target for the real form: the 23 bytes of FormatReal against those of the
// digit-by-digit form, for every value of the extended format, as the first 10 bytes of the
// input give it: significand, low byte first, then sign and exponent. Finite values are taken
// in their canonical encoding, the only one a run makes (the integer bit set exactly when the
// exponent field is not 0); with the exponent field 0x7FFF any pattern is formed, so the
// pseudo-infinities and every NaN are among them. The first 8 bytes also give a 64-bit real,
// whose own form (FormatReal64) must match the reference of its widened value.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "number/RealForm.h"
#include "runtime/ByteOrder.h"
#include "runtime/Extended.h"
#include "runtime/NumericEnvironment.h"
#include "support/RealFormReference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (curves::InitNumericEnvironment(), true);
  (void)ready;
  unsigned char bytes[10] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  // The corpus holds the fields as the x87 unit stores them, lowest byte first.
  auto significand = curves::LoadLittle<uint64_t>(bytes);
  const auto signExponent = curves::LoadLittle<uint16_t>(bytes + 8);
  using Format = curves::ExtendedFormat;
  const uint16_t exponent = signExponent & Format::ExponentMask;
  if (exponent == 0) {
    significand &= ~Format::IntegerBit;
  } else if (exponent != Format::SpecialExponent) {
    significand |= Format::IntegerBit;
  }
  const curves::Extended value =
      curves::Extended::FromFields((signExponent & Format::SignMask) != 0, exponent, significand);

  char fast[curves::RealFormWidth], reference[curves::RealFormWidth];
  curves::FormatReal(value, fast);
  curves::testing::FormatRealReference(value, reference);
  if (std::memcmp(fast, reference, sizeof fast) != 0) {
    std::fprintf(stderr, "%04X:%016llX: form \"%.23s\", reference \"%.23s\"\n", signExponent,
                 static_cast<unsigned long long>(significand), fast, reference);
    std::abort();
  }
  // The first 8 bytes as a 64-bit real too: its own form against the widened value's reference.
  const auto real64 = std::bit_cast<double>(curves::LoadLittle<uint64_t>(bytes));
  curves::FormatReal64(real64, fast);
  curves::testing::FormatRealReference(real64, reference);
  if (std::memcmp(fast, reference, sizeof fast) != 0) {
    std::fprintf(stderr, "%016llX as a 64-bit real: form \"%.23s\", reference \"%.23s\"\n",
                 static_cast<unsigned long long>(significand), fast, reference);
    std::abort();
  }
  return 0;
}
