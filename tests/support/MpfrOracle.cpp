/*
 * Moves values between Extended and MPFR and shapes MPFR results to a format's range and rounding.
 * MpfrRange changes MPFR's exponent limits, which Finish reads, so Finish belongs inside such a
 * scope. The conversions check their own exactness with test expectations, so an unsuitable
 * operand shows as a test failure.
 */
#include "support/MpfrOracle.h"

#include <gtest/gtest.h>

namespace curves::testing {

namespace {

constexpr long ExponentBias = Extended::ExponentBias;

}  // namespace

MpfrRange::MpfrRange(const MpfrFormat& format)
    : savedEmin_(mpfr_get_emin()), savedEmax_(mpfr_get_emax()) {
  mpfr_set_emin(format.emin);
  mpfr_set_emax(format.emax);
}

MpfrRange::~MpfrRange() {
  mpfr_set_emin(savedEmin_);
  mpfr_set_emax(savedEmax_);
}

void SetFromExtended(mpfr_ptr out, Extended value) {
  const int sign = value.SignBit() ? -1 : 1;
  if (value.IsNaN()) {
    mpfr_set_nan(out);
  } else if (value.IsInf()) {
    mpfr_set_inf(out, sign);
  } else if (value.IsZero()) {
    mpfr_set_zero(out, sign);
  } else {
    // value = significand * 2^(e - bias - 63), where a subnormal's e counts as 1.
    long e = value.BiasedExponent() == 0 ? 1 : value.BiasedExponent();
    // The integer is unsigned, so the sign is applied afterwards. A nonzero ternary means that
    // rounding or the exponent range altered the operand.
    int ternary = mpfr_set_uj_2exp(out, value.Significand(), e - ExponentBias - 63, MPFR_RNDN);
    EXPECT_EQ(ternary, 0) << "operand not exact in MPFR";
    if (sign < 0) mpfr_neg(out, out, MPFR_RNDN);
  }
}

Extended ToExtended(mpfr_srcptr value) {
  if (mpfr_nan_p(value))
    return Extended::FromFields(true, Extended::SpecialExponent, 0xC000000000000000);
  const bool negative = mpfr_signbit(value) != 0;
  if (mpfr_inf_p(value))
    return Extended::FromFields(negative, Extended::SpecialExponent, Extended::IntegerBit);
  if (mpfr_zero_p(value)) return Extended::FromFields(negative, 0, 0);
  // |value| lies in [2^e, 2^(e+1)); a value below the normal range keeps the exponent field 0
  // and the scale of the smallest normal.
  long e = mpfr_get_exp(value) - 1;
  long biased = e + ExponentBias;
  if (biased < 1) biased = 0;
  // Scales the value so its significand becomes an integer. For 1.0, e = 0 and the scale 63 gives
  // 2^63, the integer bit alone. For 2^-16445 the biased exponent is clamped to 0 and the scale is
  // 16445, giving 1.
  long scale = 63 - (biased == 0 ? 1 - ExponentBias : e);
  MpNumber significand(64);
  mpfr_mul_2si(significand, value, scale, MPFR_RNDN);
  mpfr_abs(significand, significand, MPFR_RNDN);
  EXPECT_NE(mpfr_integer_p(significand), 0) << "oracle value has more than 64 bits";
  return Extended::FromFields(negative, static_cast<uint16_t>(biased),
                              mpfr_get_uj(significand, MPFR_RNDN));
}

int Finish(mpfr_ptr result, int ternary) {
  // The range check comes first because mpfr_subnormalize expects a value already in range. It
  // also needs the ternary, which tells how the first rounding went, to avoid rounding twice.
  ternary = mpfr_check_range(result, ternary, MPFR_RNDN);
  return mpfr_subnormalize(result, ternary, MPFR_RNDN);
}

int SetPowerOfTen(mpfr_ptr out, unsigned long n) {
  mpz_t power;
  mpz_init(power);
  mpz_ui_pow_ui(power, 10, n);
  const int ternary = mpfr_set_z(out, power, MPFR_RNDN);
  mpz_clear(power);
  return ternary;
}

void ScaleInThreeSteps(mpfr_ptr m, long e) {
  if (e == 0) return;
  MpNumber power(mpfr_get_prec(m));
  const auto n = static_cast<unsigned long>(e < 0 ? -e : e);
  // For |e| = 1000 the parts are 8, 480 and 512, which add up to 1000.
  const unsigned long parts[] = {n % 32, 32 * ((n / 32) % 16), 512 * (n / 512)};
  for (int step = 0; step < 3; ++step) {
    // The first step is never skipped; a zero part there just multiplies or divides by 1.
    if (step > 0 && parts[step] == 0) continue;
    SetPowerOfTen(power.get(), parts[step]);
    if (e < 0) {
      mpfr_div(m, m, power.get(), MPFR_RNDN);
    } else {
      mpfr_mul(m, m, power.get(), MPFR_RNDN);
    }
  }
}

}  // namespace curves::testing
