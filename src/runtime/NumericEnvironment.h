#pragma once
// The arithmetic environment of the run and the few operations through which the other steps
// meet it: the store into a 64-bit field, rounding to a 64-bit integer, and the 32-bit integer
// steps that detect overflow. These are always inlined, in every build (unoptimised ones too), so
// that a fault's address lies in the statement that used them.

#include <cmath>
#include <cstdint>

#include "runtime/Extended.h"
#include "runtime/FloatFault.h"
#include "runtime/IoCheck.h"

namespace curves {

#if CURVES_EXTENDED_X87
// The unit's control setting loaded at start-up; see the backend for its bits.
inline constexpr uint16_t DefaultControlWord = ExtendedBackend::DefaultControlWord;
#endif

// With the x87 backend: clears every fault flag and pending fault, empties the x87 register
// stack, and loads DefaultControlWord (64-bit precision, to nearest, faults masked: detection
// is in software), and sets the SSE unit to round to nearest with gradual underflow. The
// software backend needs no unit set up, and this does nothing. Called at start-up and again
// before a failure is reported.
void InitNumericEnvironment();

// Rounds twice when the value came from an operation: once to 64 bits there, once to 53 here.
// A finite value of magnitude 2^1024 - 2^970 or more raises EOverflow; an infinity passes; a
// value below the normal range becomes subnormal or zero.
CURVES_ALWAYS_INLINE inline double NarrowToReal64(Extended value) {
  double narrowed = Extended::Backend::ToReal64(value.ToRaw());
  if (std::isinf(narrowed) && value.IsFinite()) [[unlikely]] RaiseFloatOverflow();
  return narrowed;
}

// The nearest integer, ties to even. EInvalidOp for a NaN or an infinity, or when the rounded
// value lies outside -2^63 .. 2^63-1 (the test is on the rounded value: 2^63 - 0.5 rounds to
// 2^63 and is invalid). Example: 2.5 gives 2, -2.5 gives -2, 3.5 gives 4.
CURVES_ALWAYS_INLINE inline int64_t RoundToInt64(Extended value) {
#if CURVES_EXTENDED_X87
  // Below 2^62 (an exponent field below the bias + 62) the value is finite and the unit's own
  // rounding to an integer cannot leave the range; the steps below take the rest, and every
  // value in software. The exponent test first spares the common value the test for an
  // infinity.
  constexpr uint16_t ExponentFieldOf2To62 = Extended::ExponentBias + 62;
  if (value.BiasedExponent() < ExponentFieldOf2To62) [[likely]] {
    return Extended::Backend::ToInt64Nearest(value.ToRaw());
  }
#endif
  if (!value.IsFinite()) [[unlikely]] RaiseInvalidConversion();
  const Extended two63 = Extended::FromInt64(INT64_MIN).Abs();
  Extended magnitude = value.Abs();
  if (magnitude < two63) {
    // Below 2^63 + 2^63 the spacing of extended values is 1, so this sum rounds to an integer,
    // ties to even, and 2^63 itself is even; the difference is then exact.
    Extended rounded = (magnitude + two63) - two63;
    if (rounded < two63) {
      int64_t r = Extended::Backend::ToInt64(rounded.ToRaw());
      return value.SignBit() ? -r : r;
    }
    if (value.SignBit()) return INT64_MIN;  // -2^63 after rounding
  } else if (value.SignBit() && magnitude == two63) {
    return INT64_MIN;
  }
  RaiseInvalidConversion();
}

CURVES_ALWAYS_INLINE inline int32_t GuardedAdd32(int32_t a, int32_t b) {
  int64_t sum = int64_t{a} + int64_t{b};
  if (sum < INT32_MIN || sum > INT32_MAX) [[unlikely]] RaiseIntOverflow();
  return static_cast<int32_t>(sum);
}

CURVES_ALWAYS_INLINE inline int32_t GuardedSub32(int32_t a, int32_t b) {
  int64_t difference = int64_t{a} - int64_t{b};
  if (difference < INT32_MIN || difference > INT32_MAX) [[unlikely]] RaiseIntOverflow();
  return static_cast<int32_t>(difference);
}

}  // namespace curves
