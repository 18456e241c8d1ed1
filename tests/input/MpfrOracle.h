#pragma once
// Exact conversions between MPFR numbers and extended reals, for the oracle tests. MPFR with a
// 64-bit precision and its wide default exponent range models the extended format exactly for
// normal values; callers keep their values in the normal range.

#ifdef CURVES_HAVE_MPFR

#include <gmp.h>
#include <mpfr.h>

#include <cstdint>

#include "runtime/Extended.h"

namespace curves::testing {

inline constexpr mpfr_prec_t ExtendedPrecision = 64;
inline constexpr long ExtendedBias = 16383;

// A zero or a normal finite value held at 64 bits.
inline Extended ExtendedFromMpfr(const mpfr_t x) {
  if (mpfr_zero_p(x)) return Extended::FromFields(mpfr_signbit(x) != 0, 0, 0);
  mpz_t z;
  mpz_init(z);
  long e = mpfr_get_z_2exp(z, x);  // |x| = |z| * 2^e
  mpz_abs(z, z);
  auto bits = static_cast<long>(mpz_sizeinbase(z, 2));
  if (bits < 64) {
    mpz_mul_2exp(z, z, static_cast<mp_bitcnt_t>(64 - bits));
    e -= 64 - bits;
  }
  uint64_t significand = 0;
  mpz_export(&significand, nullptr, -1, sizeof significand, 0, 0, z);
  mpz_clear(z);
  return Extended::FromFields(mpfr_signbit(x) != 0, static_cast<uint16_t>(e + 63 + ExtendedBias),
                              significand);
}

// Exact: x must have at least 64 bits of precision.
inline void MpfrFromExtended(mpfr_t x, Extended value) {
  mpfr_set_uj(x, value.Significand(), MPFR_RNDN);
  long biased = value.BiasedExponent() == 0 ? 1 : value.BiasedExponent();
  mpfr_mul_2si(x, x, biased - ExtendedBias - 63, MPFR_RNDN);
  if (value.SignBit()) mpfr_neg(x, x, MPFR_RNDN);
}

// 10^n from the exact integer, rounded once to 64 bits, to nearest.
inline void MpfrPowerOfTen(mpfr_t x, unsigned long n) {
  mpz_t z;
  mpz_init(z);
  mpz_ui_pow_ui(z, 10, n);
  mpfr_set_z(x, z, MPFR_RNDN);
  mpz_clear(z);
}

// RAII for one 64-bit MPFR number.
class Mpfr64 {
 public:
  Mpfr64() { mpfr_init2(value_, ExtendedPrecision); }
  ~Mpfr64() { mpfr_clear(value_); }
  Mpfr64(const Mpfr64&) = delete;
  Mpfr64& operator=(const Mpfr64&) = delete;
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

}  // namespace curves::testing

#endif  // CURVES_HAVE_MPFR
