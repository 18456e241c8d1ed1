#pragma once
// Extended real computed with integer operations only: the x87 80-bit format's values (the
// fields of ExtendedFormat.h, gradual underflow), each operation rounded once, to nearest with
// ties to even, as the x87 unit does at 64-bit precision. No unit needs setting up. Faults are
// not flagged: like the x87 unit with its faults masked, an operation gives the IEEE default
// result (the default NaN for an invalid operation, an infinity for overflow and division by
// zero), which Extended classifies.
// Non-finite operands follow the x87 unit: a NaN operand gives that NaN made quiet, two NaNs the
// one of the larger significand.
//
// The 128-bit steps come from a parameter (see ExtendedSoftWide.h), so that the tests can build
// both forms; SoftBackend is the one the program uses.

#include <bit>
#include <cstdint>

#include "runtime/Assert.h"
#include "runtime/Compiler.h"
#include "runtime/ExtendedFormat.h"
#include "runtime/ExtendedSoftWide.h"

namespace curves {

// The bits of the 80-bit format, as the x87 unit stores them.
struct SoftExtendedRaw {
  uint64_t significand;
  uint16_t signExponent;  // bit 15 the sign, bits 0..14 the biased exponent
};

template <typename Wide>
struct SoftBackendOf : ExtendedFormat {
  using Raw = SoftExtendedRaw;
  using U128 = soft::U128;
  static constexpr const char* Name = "software";

  // No unit to set up: the results follow from the operands alone.
  static void InitUnit() {}

  static constexpr uint64_t QuietBit = uint64_t{1} << 62;
  static constexpr uint64_t Half = uint64_t{1} << 63;  // of the bits below the last kept one

  // ---- Fields and classes ------------------------------------------------------------------
  static constexpr uint64_t Significand(Raw a) { return a.significand; }
  static constexpr uint16_t SignAndExponent(Raw a) { return a.signExponent; }
  static constexpr Raw FromFields(uint16_t signAndExponent, uint64_t significand) {
    return {significand, signAndExponent};
  }
  static constexpr uint16_t Exponent(Raw a) { return a.signExponent & ExponentMask; }
  static constexpr bool Sign(Raw a) { return (a.signExponent & SignMask) != 0; }
  static constexpr uint16_t SignField(bool sign) { return sign ? SignMask : 0u; }

  // As the x87 unit classifies: the special exponent with only the integer bit is an infinity,
  // anything else there (a pseudo-infinity or pseudo-NaN included) is not a number.
  static constexpr bool IsNaN(Raw a) {
    return Exponent(a) == SpecialExponent && a.significand != IntegerBit;
  }
  static constexpr bool IsInf(Raw a) {
    return Exponent(a) == SpecialExponent && a.significand == IntegerBit;
  }
  static constexpr bool IsFinite(Raw a) { return Exponent(a) != SpecialExponent; }
  static constexpr bool IsZero(Raw a) {
    return a.significand == 0 && Exponent(a) != SpecialExponent;
  }
  // The test after each operation: a non-finite result, by the exponent field alone.
  static constexpr bool ResultNeedsCheck(Raw a) { return !IsFinite(a); }

  static constexpr Raw Zero(bool sign) { return {0, SignField(sign)}; }
  static constexpr Raw Infinity(bool sign) {
    return {IntegerBit, static_cast<uint16_t>(SignField(sign) | SpecialExponent)};
  }
  // The x87 unit's default NaN, the result of an invalid operation: negative, quiet.
  static constexpr Raw DefaultNaN() { return {IntegerBit | QuietBit, 0xFFFF}; }

  // ---- Conversions -------------------------------------------------------------------------
  static constexpr Raw Negate(Raw a) {
    return {a.significand, static_cast<uint16_t>(a.signExponent ^ SignMask)};
  }

  // Exact: every 64-bit real is an extended one.
  static constexpr Raw FromDouble(double value) {
    using F = Real64Format;
    // The fraction moves up under the integer bit by this much.
    constexpr int Up = SignificandBits - 1 - F::FractionBits;
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const uint32_t e = static_cast<uint32_t>(bits >> F::FractionBits) & F::SpecialExponent;
    if (e - 1 < F::SpecialExponent - 1) [[likely]] {  // normal
      return {IntegerBit | (bits << Up),
              static_cast<uint16_t>(((bits >> 48) & SignMask) |
                                    (e + (ExponentBias - F::ExponentBias)))};
    }
    const uint16_t sign = SignField((bits & F::SignBit) != 0);
    const uint64_t fraction = bits & F::FractionMask;
    if (e == F::SpecialExponent) {  // an infinity, or a NaN (made quiet, as the unit loads it)
      return {IntegerBit | (fraction << Up) | (fraction != 0 ? QuietBit : 0),
              static_cast<uint16_t>(sign | SpecialExponent)};
    }
    // A zero, or a subnormal, which is a normal extended value.
    if (fraction == 0) return {0, sign};
    const int shift = std::countl_zero(fraction);  // Up + 1 or more
    return {fraction << shift,
            static_cast<uint16_t>(sign | (ExponentBias - (F::ExponentBias - 1) - (shift - Up)))};
  }
  static constexpr Raw FromFloat(float value) { return FromDouble(static_cast<double>(value)); }
  static constexpr Raw FromInt64(int64_t value) {
    if (value == 0) return {0, 0};
    const bool negative = value < 0;
    const uint64_t magnitude = negative ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
    const int shift = std::countl_zero(magnitude);
    return {magnitude << shift,
            static_cast<uint16_t>(SignField(negative) | (ExponentBias + 63 - shift))};
  }
  static constexpr Raw FromInt32(int32_t value) { return FromInt64(value); }

  // Rounds once to 53 bits, to nearest, ties to even, with gradual underflow; too large a value
  // becomes an infinity. A NaN keeps its sign and the top of its significand, as the unit's
  // store does.
  static double ToReal64(Raw a) {
    using F = Real64Format;
    constexpr int Dropped = SignificandBits - 1 - F::FractionBits;  // the bits below the 53
    const uint64_t sign = Sign(a) ? F::SignBit : 0;
    const uint16_t e = Exponent(a);
    if (e == SpecialExponent) {
      if (a.significand == IntegerBit) return std::bit_cast<double>(sign | F::InfinityBits);
      return std::bit_cast<double>(sign | F::InfinityBits | F::QuietBit |
                                   ((a.significand << 1) >> (Dropped + 1)));
    }
    if (a.significand == 0) return std::bit_cast<double>(sign);
    // value = m * 2^(x - 63 - ExponentBias) with the leading bit of m at 63.
    int32_t x = e == 0 ? 1 : e;
    const int shift = std::countl_zero(a.significand);
    uint64_t m = a.significand << shift;
    x -= shift;
    int32_t biased = x - ExponentBias + F::ExponentBias;  // of the 64-bit real
    uint64_t kept, rest;  // kept: the 53 (or fewer) bits; rest: what is rounded off
    int drop = Dropped;
    if (biased <= 0) drop += 1 - biased;  // subnormal: fewer bits kept
    if (drop >= 64) {
      kept = 0;
      rest = drop == 64 ? m : 1;  // all below the half (or a sticky remainder only)
    } else {
      kept = m >> drop;
      rest = m << (64 - drop);
    }
    if (rest > Half || (rest == Half && (kept & 1) != 0)) ++kept;
    if (biased <= 0) {
      // kept < 2^52 unless the rounding reached the smallest normal, whose field is then 1.
      return std::bit_cast<double>(sign | kept);
    }
    if (kept >> (F::FractionBits + 1) != 0) {  // rounded up to the next power of two
      kept >>= 1;
      ++biased;
    }
    if (biased >= static_cast<int32_t>(F::SpecialExponent)) {
      return std::bit_cast<double>(sign | F::InfinityBits);
    }
    return std::bit_cast<double>(sign | (static_cast<uint64_t>(biased) << F::FractionBits) |
                                 (kept & F::FractionMask));
  }

  // An integral value of magnitude below 2^63 as an integer (a fraction is cut off).
  static int64_t ToInt64(Raw a) {
    const int32_t e = Exponent(a);
    CURVES_ASSERT(a.significand == 0 || e < ExponentBias + 63);  // finite, below 2^63
    const int32_t shift = ExponentBias + 63 - e;  // the bits below the units place
    uint64_t magnitude = 0;
    if (a.significand != 0 && shift >= 0 && shift < 64) magnitude = a.significand >> shift;
    const int64_t value = static_cast<int64_t>(magnitude);
    return Sign(a) ? -value : value;
  }

  // ---- Comparisons -------------------------------------------------------------------------
  // Exact; false with a NaN operand (the caller raises first). +0 and -0 are equal.
  // Without a branch on the operands: a value's bits map to an unsigned key in the order of the
  // values (a negative value's bits all inverted, a positive one's sign bit set), where only the
  // two zeros, -0 below +0, need setting equal.
  static constexpr bool Equal(Raw a, Raw b) {
    if (IsNaN(a) || IsNaN(b)) return false;
    return (a.significand == b.significand && a.signExponent == b.signExponent) || BothZero(a, b);
  }
  static constexpr bool Less(Raw a, Raw b) {
    if (IsNaN(a) || IsNaN(b)) return false;
    if (((a.signExponent | b.signExponent) & SignMask) == 0) [[likely]] {
      // Both positive (zeros too): the bits order as the values.
      return a.signExponent < b.signExponent ||
             (a.signExponent == b.signExponent && a.significand < b.significand);
    }
    const Key x = KeyOf(a), y = KeyOf(b);
    return (x.hi < y.hi || (x.hi == y.hi && x.lo < y.lo)) && !BothZero(a, b);
  }
  static constexpr bool LessEqual(Raw a, Raw b) {
    if (IsNaN(a) || IsNaN(b)) return false;
    if (((a.signExponent | b.signExponent) & SignMask) == 0) [[likely]] {
      return a.signExponent < b.signExponent ||
             (a.signExponent == b.signExponent && a.significand <= b.significand);
    }
    const Key x = KeyOf(a), y = KeyOf(b);
    return x.hi < y.hi || (x.hi == y.hi && x.lo <= y.lo) || BothZero(a, b);
  }

  // ---- Arithmetic --------------------------------------------------------------------------
  static Raw Add(Raw a, Raw b) { return AddSigned(a, b, Sign(b)); }
  static Raw Sub(Raw a, Raw b) { return AddSigned(a, b, !Sign(b)); }

  static Raw Mul(Raw a, Raw b) {
    const bool sign = Sign(a) != Sign(b);
    if (Exponent(a) == SpecialExponent || Exponent(b) == SpecialExponent) [[unlikely]] {
      return MulSpecial(a, b);
    }
    if (a.significand == 0 || b.significand == 0) [[unlikely]] return Zero(sign);
    const Unpacked x = Normalize(a), y = Normalize(b);
    U128 p = Wide::Mul64(x.significand, y.significand);
    int32_t exponent = x.exponent + y.exponent - ExponentBias + 1;
    if ((p.hi & IntegerBit) == 0) {
      p = soft::ShiftLeft(p, 1);
      --exponent;
    }
    return RoundPack(sign, exponent, p);
  }

  static Raw Div(Raw a, Raw b) {
    const bool sign = Sign(a) != Sign(b);
    if (Exponent(a) == SpecialExponent || Exponent(b) == SpecialExponent) [[unlikely]] {
      return DivSpecial(a, b);
    }
    if (b.significand == 0) [[unlikely]] {
      return a.significand == 0 ? DefaultNaN() : Infinity(sign);
    }
    if (a.significand == 0) [[unlikely]] return Zero(sign);
    const Unpacked x = Normalize(a), y = Normalize(b);
    uint64_t q, r;
    int32_t exponent = x.exponent - y.exponent + ExponentBias;
    if (x.significand >= y.significand) {
      q = Wide::Div128By64(x.significand >> 1, x.significand << 63, y.significand, &r);
    } else {
      q = Wide::Div128By64(x.significand, 0, y.significand, &r);
      --exponent;
    }
    // The bits below q: the remainder against half the divisor, and whether any is left.
    uint64_t rest = 0;
    if (r != 0) {
      const uint64_t other = y.significand - r;  // 2r > d exactly when r > d - r
      rest = r > other ? Half | 1 : r == other ? Half : 1;
    }
    return RoundPack(sign, exponent, {q, rest});
  }

  static Raw Sqrt(Raw a) {
    if (Exponent(a) == SpecialExponent || Sign(a) || a.significand == 0) [[unlikely]] {
      return SqrtSpecial(a);
    }
    const Unpacked x = Normalize(a);
    const int32_t u = x.exponent - ExponentBias;  // value = (significand / 2^63) * 2^u
    U128 n;
    int32_t half;
    if ((u & 1) == 0) {
      n = {x.significand >> 1, x.significand << 63};  // sqrt in [2^63, 2^63.5)
      half = u / 2;
    } else {
      n = {x.significand, 0};  // sqrt in [2^63.5, 2^64)
      half = (u - 1) / 2;
    }
    // The integer square root q and its remainder n - q^2, a bit at a time. One square root a
    // run: its speed does not matter.
    U128 remainder{0, 0};
    uint64_t q = 0;
    for (int i = 0; i < 64; ++i) {
      remainder = soft::ShiftLeft(remainder, 2);
      remainder.lo |= n.hi >> 62;
      n = soft::ShiftLeft(n, 2);
      const U128 trial = soft::Add(soft::ShiftLeft({0, q}, 2), {0, 1});
      q <<= 1;
      if (!soft::Less(remainder, trial)) {
        remainder = soft::Sub(remainder, trial);
        q |= 1;
      }
    }
    // sqrt(n) is never q + 1/2 exactly: it is at least that when the remainder exceeds q.
    if (soft::Less({0, q}, remainder)) ++q;  // cannot carry out: sqrt(n) < 2^64 - 1/2
    return {q, static_cast<uint16_t>(half + ExponentBias)};
  }

 private:
  struct Key {
    uint32_t hi;
    uint64_t lo;
  };
  static constexpr Key KeyOf(Raw a) {
    const uint64_t negative = uint64_t{0} - (a.signExponent >> 15);  // all ones or none
    return {static_cast<uint32_t>(a.signExponent ^ (SignMask | (negative & ExponentMask))),
            a.significand ^ negative};
  }
  static constexpr bool BothZero(Raw a, Raw b) {
    return ((a.significand | b.significand) == 0) &
           (((a.signExponent | b.signExponent) & ExponentMask) == 0);
  }

  // A finite nonzero value as m * 2^(exponent - ExponentBias - 63) with the leading bit of m at 63;
  // the exponent of a subnormal falls below 1.
  struct Unpacked {
    int32_t exponent;
    uint64_t significand;
  };
  static Unpacked Normalize(Raw a) {
    CURVES_ASSERT(IsFinite(a) && a.significand != 0);
    int32_t e = Exponent(a);
    uint64_t m = a.significand;
    if (e == 0) e = 1;
    if ((m & IntegerBit) == 0) [[unlikely]] {
      const int shift = std::countl_zero(m);
      m <<= shift;
      e -= shift;
    }
    return {e, m};
  }

  // m / 2^64 * 2^(exponent - ExponentBias - 63), with the leading bit of m at 127, rounded once
  // into the format: to nearest, ties to even, gradual underflow, an infinity past the largest
  // finite.
  static Raw RoundPack(bool sign, int32_t exponent, U128 m) {
    CURVES_ASSERT((m.hi & IntegerBit) != 0);
    if (exponent <= 0) [[unlikely]] {
      const int32_t shift = 1 - exponent;
      m = soft::ShiftRightJam(m, shift > 128 ? 128u : static_cast<uint32_t>(shift));
      uint64_t s = m.hi;
      if (m.lo > Half || (m.lo == Half && (s & 1) != 0)) ++s;
      // A subnormal keeps the exponent field 0 unless rounding reached the smallest normal.
      return {s, static_cast<uint16_t>(SignField(sign) | (s >> 63))};
    }
    uint64_t s = m.hi;
    if (m.lo > Half || (m.lo == Half && (s & 1) != 0)) {
      if (++s == 0) {
        s = IntegerBit;
        ++exponent;
      }
    }
    if (exponent >= SpecialExponent) [[unlikely]]
      return Infinity(sign);
    return {s, static_cast<uint16_t>(SignField(sign) | exponent)};
  }

  // a + b with b's sign replaced by bSign.
  static Raw AddSigned(Raw a, Raw b, bool bSign) {
    const bool aSign = Sign(a);
    if (Exponent(a) == SpecialExponent || Exponent(b) == SpecialExponent) [[unlikely]] {
      return AddSpecial(a, b, bSign);
    }
    if (a.significand == 0 || b.significand == 0) [[unlikely]] {
      if (b.significand != 0) return {b.significand, static_cast<uint16_t>(SignField(bSign) | Exponent(b))};
      if (a.significand != 0) return a;
      return Zero(aSign && bSign);  // x + (-x) and +0 + -0 are +0 when rounding to nearest
    }
    Unpacked x = Normalize(a), y = Normalize(b);
    bool sign = aSign;
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
      const Unpacked t = x;
      x = y;
      y = t;
      sign = bSign;
    }
    const int32_t d = x.exponent - y.exponent;
    const U128 smaller = soft::ShiftRightJam({y.significand, 0}, d > 128 ? 128u : static_cast<uint32_t>(d));
    int32_t exponent = x.exponent;
    U128 m;
    if (aSign == bSign) {
      m = soft::Add({x.significand, 0}, smaller);
      if (m.hi < x.significand) {  // carried out of 128 bits
        m = {IntegerBit | (m.hi >> 1), (m.hi << 63) | (m.lo >> 1) | (m.lo & 1)};
        ++exponent;
      }
    } else {
      m = soft::Sub({x.significand, 0}, smaller);
      if (m.hi == 0 && m.lo == 0) return Zero(false);
      const int shift = m.hi != 0 ? std::countl_zero(m.hi) : 64 + std::countl_zero(m.lo);
      m = soft::ShiftLeft(m, static_cast<uint32_t>(shift));
      exponent -= shift;
    }
    return RoundPack(sign, exponent, m);
  }

  // A NaN operand: the x87 unit returns it made quiet. Of two NaNs it takes a quiet one over a
  // signalling one, else the larger significand, and on equal significands the positive one
  // (as the tests observe on the unit).
  static Raw PropagateNaN(Raw a, Raw b) {
    const bool aNaN = IsNaN(a), bNaN = IsNaN(b);
    Raw r = a;
    if (aNaN && bNaN) {
      const bool aQuiet = (a.significand & QuietBit) != 0, bQuiet = (b.significand & QuietBit) != 0;
      if (aQuiet != bQuiet) {
        r = aQuiet ? a : b;
      } else if (a.significand != b.significand) {
        r = a.significand > b.significand ? a : b;
      } else {
        r = Sign(a) ? b : a;
      }
    } else if (bNaN) {
      r = b;
    }
    r.significand |= QuietBit;
    return r;
  }

  CURVES_COLD static Raw AddSpecial(Raw a, Raw b, bool bSign) {
    if (IsNaN(a) || IsNaN(b)) return PropagateNaN(a, b);
    const bool aInf = IsInf(a), bInf = IsInf(b);
    if (aInf && bInf) return Sign(a) == bSign ? a : DefaultNaN();
    if (aInf) return a;
    return Infinity(bSign);
  }
  CURVES_COLD static Raw MulSpecial(Raw a, Raw b) {
    if (IsNaN(a) || IsNaN(b)) return PropagateNaN(a, b);
    if (IsZero(a) || IsZero(b)) return DefaultNaN();  // 0 * inf
    return Infinity(Sign(a) != Sign(b));
  }
  CURVES_COLD static Raw DivSpecial(Raw a, Raw b) {
    if (IsNaN(a) || IsNaN(b)) return PropagateNaN(a, b);
    const bool sign = Sign(a) != Sign(b);
    if (IsInf(a)) return IsInf(b) ? DefaultNaN() : Infinity(sign);
    return Zero(sign);  // finite / inf
  }
  CURVES_COLD static Raw SqrtSpecial(Raw a) {
    if (IsNaN(a)) return PropagateNaN(a, a);
    if (IsZero(a)) return a;             // sqrt(-0) is -0
    if (Sign(a)) return DefaultNaN();    // a negative value or -inf
    return a;                            // +inf
  }
};

using SoftBackend = SoftBackendOf<soft::DefaultWide>;

}  // namespace curves
