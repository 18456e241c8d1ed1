#include "number/ScaleByPowerOfTen.h"

#include <iterator>

#include "number/PowerTables.h"

namespace curves {

namespace {

// The largest |e| that reaches step 4 must stay inside T2.
static_assert((ScaleExponentLimit - 1) / 512 <= static_cast<int32_t>(std::size(powers::T2)));

Extended PositiveInfinity() {
  return Extended::FromFields(false, Extended::SpecialExponent, Extended::IntegerBit);
}

}  // namespace

Extended ScaleByPowerOfTen(Extended m, int32_t e) {
  if (e == 0) return m;
  if (e >= ScaleExponentLimit) return PositiveInfinity();
  if (e <= -ScaleExponentLimit) return Extended(0);

  const bool divide = e < 0;
  const int32_t n = divide ? -e : e;  // 1..5119, so the negation cannot overflow
  const int32_t u = n % 32;
  const int32_t v = (n / 32) % 16;
  const int32_t w = n / 512;

  // The order is fixed: each step rounds, and a different order can round differently.
  // P(u) is applied even for u = 0, which leaves m unchanged.
  const Extended pu = powers::PowerValue(powers::T0[u]);
  m = divide ? m / pu : m * pu;
  if (v != 0) {
    const Extended pv = powers::PowerValue(powers::T1[v - 1]);
    m = divide ? m / pv : m * pv;
  }
  if (w != 0) {
    const Extended pw = powers::PowerValue(powers::T2[w - 1]);
    m = divide ? m / pw : m * pw;
  }
  return m;
}

}  // namespace curves
