#pragma once
// MPFR as an exact oracle for the two real formats. A scope of MpfrRange sets MPFR's exponent
// range to that of one format; a result computed in it and passed through Finish is then the
// format's correctly rounded value, to nearest, ties to even, subnormals included. Outside such
// a scope MPFR's wide default range rounds like the extended format only while values stay
// normal.
// MPFR's exponents are those of m * 2^e with 1/2 <= m < 1, so the ranges read one above the
// formats' own: the extended real's smallest subnormal 2^-16445 is 1/2 * 2^-16444.
// Built, as the library curves_test_mpfr, only where MPFR was found (CURVES_HAVE_MPFR).

#ifdef CURVES_HAVE_MPFR

#include <cstdint>

// The intmax_t conversions (64 bits wherever long is 32) are declared only on request.
#ifndef MPFR_USE_INTMAX_T
#define MPFR_USE_INTMAX_T 1
#endif
#include <mpfr.h>

#include "runtime/Extended.h"

namespace curves::testing {

struct MpfrFormat {
  mpfr_prec_t precision;
  mpfr_exp_t emin, emax;
};
inline constexpr MpfrFormat ExtendedFormat{64, -16444, 16384};
inline constexpr MpfrFormat Real64Format{53, -1073, 1024};

// Sets the exponent range of `format` for the life of the scope and restores the one before.
class MpfrRange {
 public:
  explicit MpfrRange(const MpfrFormat& format);
  ~MpfrRange();
  MpfrRange(const MpfrRange&) = delete;
  MpfrRange& operator=(const MpfrRange&) = delete;

 private:
  mpfr_exp_t savedEmin_, savedEmax_;
};

// One MPFR number of a fixed precision, by default the extended one.
class MpNumber {
 public:
  explicit MpNumber(mpfr_prec_t precision = ExtendedFormat.precision) {
    mpfr_init2(value_, precision);
  }
  ~MpNumber() { mpfr_clear(value_); }
  MpNumber(const MpNumber&) = delete;
  MpNumber& operator=(const MpNumber&) = delete;
  mpfr_ptr get() { return value_; }
  operator mpfr_ptr() { return value_; }

 private:
  mpfr_t value_;
};

// Exact: `out` must have at least 64 bits and the range in force must hold the extended one
// (ExtendedFormat's or MPFR's default).
void SetFromExtended(mpfr_ptr out, Extended value);

// The extended real whose value `value` is; it must be one (64 bits, in the extended range).
// A NaN comes back as the unit's default NaN.
Extended ToExtended(mpfr_srcptr value);

// Brings the rounded result of one MPFR operation, with its ternary value, into the current
// range with gradual underflow. Returns the new ternary value.
int Finish(mpfr_ptr result, int ternary);

// 10^n from the exact integer, rounded once to the precision of `out`, to nearest (10^27 is
// the last power exact in 64 bits). Returns the ternary value.
int SetPowerOfTen(mpfr_ptr out, unsigned long n);

// m * 10^e as the scale step forms it: by 10^(|e| mod 32), then 10^(32 * ((|e| div 32) mod 16))
// unless that is 1, then 10^(512 * (|e| div 512)) unless that is 1, each power rounded once to
// m's precision and each product or quotient rounded. Nothing for e = 0.
void ScaleInThreeSteps(mpfr_ptr m, long e);

}  // namespace curves::testing

#endif  // CURVES_HAVE_MPFR

namespace curves::testing {
// Where MPFR was not found, every test that needs it is still listed, and skips with this reason.
inline constexpr const char* MpfrMissing =
    "MPFR was not found for this build (libmpfr-dev): no oracle to compare with";
}  // namespace curves::testing
