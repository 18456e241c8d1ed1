#pragma once
// The extended real: every operation is one rounding to a 64-bit significand, to nearest with
// ties to even, over the extended exponent range with gradual underflow. Faults are found by a
// test of each result, not by the unit's flags or traps (an optimizing compiler may move those):
//   invalid operation  a NaN from non-NaN operands (0/0, inf-inf, 0*inf, inf/inf, sqrt(-x))
//   division by zero   a finite nonzero value over zero (inf/0 is an infinity, no fault)
//   overflow           an infinite result from finite operands
// and each raises its error at the operation. A comparison with a NaN operand is invalid too.

#include <cstdint>

#include "runtime/Compiler.h"
#include "runtime/ExtendedBackend.h"
#include "runtime/ExtendedFormat.h"
#include "runtime/FloatFault.h"

namespace curves {

// The operations are always inline, so that the check of a result, and so the failure address
// it records, lies in the statement that used it, whichever backend computes it.
class Extended : public ExtendedFormat {
 public:
  using Backend = ExtendedBackend;
  using Raw = Backend::Raw;

  Extended() = default;  // trivial, like a built-in real; static storage starts at +0
  // Widening is exact and needs no check.
  constexpr Extended(double value) : raw_(Backend::FromDouble(value)) {}
  constexpr Extended(float value) : raw_(Backend::FromFloat(value)) {}
  constexpr Extended(int32_t value) : raw_(Backend::FromInt32(value)) {}
  // Exact too: 64 bits fit the significand.
  static constexpr Extended FromInt64(int64_t value) { return FromRaw(Backend::FromInt64(value)); }
  static constexpr Extended FromRaw(Raw raw) {
    Extended e;
    e.raw_ = raw;
    return e;
  }
  // sign: 1 bit; exponent: biased, 15 bits; significand: 64 bits with the explicit integer bit.
  static Extended FromFields(bool sign, uint16_t exponent, uint64_t significand) {
    return FromRaw(Backend::FromFields(
        static_cast<uint16_t>((sign ? SignMask : 0u) | (exponent & ExponentMask)), significand));
  }

  // The backend's own representation (a `long double` only with the x87 backend).
  constexpr Raw ToRaw() const { return raw_; }
  bool SignBit() const { return (Backend::SignAndExponent(raw_) & SignMask) != 0; }
  uint16_t BiasedExponent() const {
    return static_cast<uint16_t>(Backend::SignAndExponent(raw_) & ExponentMask);
  }
  uint64_t Significand() const { return Backend::Significand(raw_); }

  bool IsNaN() const { return Backend::IsNaN(raw_); }
  bool IsInf() const { return Backend::IsInf(raw_); }
  bool IsFinite() const { return Backend::IsFinite(raw_); }
  bool IsZero() const { return Backend::IsZero(raw_); }

  // Sign changes are exact and never fault.
  Extended operator-() const { return FromRaw(Backend::Negate(raw_)); }
  Extended Abs() const { return SignBit() ? -*this : *this; }

  CURVES_ALWAYS_INLINE friend Extended operator+(Extended a, Extended b) {
    return Checked(FloatOp::Add, a, b, Backend::Add(a.raw_, b.raw_));
  }
  CURVES_ALWAYS_INLINE friend Extended operator-(Extended a, Extended b) {
    return Checked(FloatOp::Sub, a, b, Backend::Sub(a.raw_, b.raw_));
  }
  CURVES_ALWAYS_INLINE friend Extended operator*(Extended a, Extended b) {
    return Checked(FloatOp::Mul, a, b, Backend::Mul(a.raw_, b.raw_));
  }
  CURVES_ALWAYS_INLINE friend Extended operator/(Extended a, Extended b) {
    return Checked(FloatOp::Div, a, b, Backend::Div(a.raw_, b.raw_));
  }
  CURVES_ALWAYS_INLINE friend Extended Sqrt(Extended a) {
    return Checked(FloatOp::Sqrt, a, a, Backend::Sqrt(a.raw_));
  }

  // Exact comparisons; an unordered pair is an invalid operation.
  CURVES_ALWAYS_INLINE friend bool operator<(Extended a, Extended b) {
    return Ordered(a, b), Backend::Less(a.raw_, b.raw_);
  }
  CURVES_ALWAYS_INLINE friend bool operator>(Extended a, Extended b) {
    return Ordered(a, b), Backend::Less(b.raw_, a.raw_);
  }
  CURVES_ALWAYS_INLINE friend bool operator<=(Extended a, Extended b) {
    return Ordered(a, b), Backend::LessEqual(a.raw_, b.raw_);
  }
  CURVES_ALWAYS_INLINE friend bool operator>=(Extended a, Extended b) {
    return Ordered(a, b), Backend::LessEqual(b.raw_, a.raw_);
  }
  CURVES_ALWAYS_INLINE friend bool operator==(Extended a, Extended b) {
    return Ordered(a, b), Backend::Equal(a.raw_, b.raw_);
  }
  CURVES_ALWAYS_INLINE friend bool operator!=(Extended a, Extended b) {
    return Ordered(a, b), !Backend::Equal(a.raw_, b.raw_);
  }

  // Bit-for-bit identity (tells -0 from +0 and compares NaNs); for tests and tables.
  bool SameBits(Extended other) const {
    return Significand() == other.Significand() &&
           Backend::SignAndExponent(raw_) == Backend::SignAndExponent(other.raw_);
  }

 private:
  CURVES_ALWAYS_INLINE static Extended Checked(FloatOp op, Extended a, Extended b, Raw result) {
    // A finite result is never a fault; the backend's test lets through at least every
    // faulting result, and only those are classified out of line, from the values themselves.
    if (Backend::ResultNeedsCheck(result)) [[unlikely]] CheckFloatResult(op, a.raw_, b.raw_, result);
    return FromRaw(result);
  }
  CURVES_ALWAYS_INLINE static void Ordered(Extended a, Extended b) {
    if (Backend::IsNaN(a.raw_) || Backend::IsNaN(b.raw_)) [[unlikely]] {
      RaiseUnorderedCompare();
    }
  }

  Raw raw_;
};

}  // namespace curves
