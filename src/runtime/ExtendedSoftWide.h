#pragma once
// The 128-bit integer steps of the software extended real: a product of two 64-bit integers,
// a quotient of a 128-bit integer by a 64-bit one, and a few shifts. Two forms with one
// interface: the compiler's `unsigned __int128` where it has one, and a portable form built
// from 32-bit halves. DefaultWide, at the end, is the one place that picks between them; the
// tests instantiate the backend with both and compare.

#include <bit>
#include <cstdint>

#include "runtime/Assert.h"

namespace curves::soft {

// A 128-bit unsigned integer as two halves.
struct U128 {
  uint64_t hi, lo;
};

// Shifts right by 0..127 (n >= 128 gives 0 in both halves), and ORs every bit shifted out into
// the lowest bit (a "sticky" shift: what was lost is remembered as nonzero).
inline constexpr U128 ShiftRightJam(U128 v, uint32_t n) {
  if (n == 0) return v;
  if (n < 64) {
    const uint64_t lost = v.lo << (64 - n);
    return {v.hi >> n, (v.hi << (64 - n)) | (v.lo >> n) | (lost != 0 ? 1u : 0u)};
  }
  if (n < 128) {
    const uint64_t lost = (n == 64 ? 0 : v.hi << (128 - n)) | v.lo;
    return {0, (n == 64 ? v.hi : v.hi >> (n - 64)) | (lost != 0 ? 1u : 0u)};
  }
  return {0, (v.hi | v.lo) != 0 ? 1u : 0u};
}

// Shifts left by 0..127.
inline constexpr U128 ShiftLeft(U128 v, uint32_t n) {
  CURVES_ASSERT(n < 128);
  if (n == 0) return v;
  if (n < 64) return {(v.hi << n) | (v.lo >> (64 - n)), v.lo << n};
  return {v.lo << (n - 64), 0};
}

inline constexpr U128 Add(U128 a, U128 b) {
  const uint64_t lo = a.lo + b.lo;
  return {a.hi + b.hi + (lo < a.lo ? 1u : 0u), lo};
}
inline constexpr U128 Sub(U128 a, U128 b) {
  return {a.hi - b.hi - (a.lo < b.lo ? 1u : 0u), a.lo - b.lo};
}
inline constexpr bool Less(U128 a, U128 b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 UInt128;  // a compiler extension: no pedantic warning

// The compiler's 128-bit integer: one multiply instruction (or two) for the product.
struct Int128Wide {
  static constexpr const char* Name = "unsigned __int128";
  static U128 Mul64(uint64_t a, uint64_t b) {
    const UInt128 p = static_cast<UInt128>(a) * b;
    return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
  }
  // The quotient of (hi:lo) by d, with hi < d so that it fits 64 bits; the remainder in *rem.
  static uint64_t Div128By64(uint64_t hi, uint64_t lo, uint64_t d, uint64_t* rem) {
    CURVES_ASSERT(hi < d);
#if defined(__x86_64__)
    uint64_t q, r;
    asm("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
    *rem = r;
    return q;
#else
    const UInt128 n = (static_cast<UInt128>(hi) << 64) | lo;
    const uint64_t q = static_cast<uint64_t>(n / d);
    *rem = lo - q * d;
    return q;
#endif
  }
};
#endif

// Portable: only 64-bit integer operations.
struct PortableWide {
  static constexpr const char* Name = "portable 32-bit halves";
  static U128 Mul64(uint64_t a, uint64_t b) {
    const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
    const uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // The middle column: at most 3 * (2^32 - 1), no overflow of 64 bits.
    const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
  }
  // Long division in two 32-bit digits (Knuth's algorithm D, as in Hacker's Delight's divlu),
  // for hi < d.
  static uint64_t Div128By64(uint64_t hi, uint64_t lo, uint64_t d, uint64_t* rem) {
    CURVES_ASSERT(hi < d);
    const int s = std::countl_zero(d);
    d <<= s;
    const uint64_t un64 = s == 0 ? hi : (hi << s) | (lo >> (64 - s));
    const uint64_t un10 = lo << s;
    const uint64_t vn1 = d >> 32, vn0 = d & 0xFFFFFFFFu;
    const uint64_t un1 = un10 >> 32, un0 = un10 & 0xFFFFFFFFu;
    uint64_t q1 = un64 / vn1, rhat = un64 - q1 * vn1;
    while (q1 >> 32 != 0 || q1 * vn0 > ((rhat << 32) | un1)) {
      --q1;
      rhat += vn1;
      if (rhat >> 32 != 0) break;
    }
    const uint64_t un21 = (un64 << 32) + un1 - q1 * d;
    uint64_t q0 = un21 / vn1;
    rhat = un21 - q0 * vn1;
    while (q0 >> 32 != 0 || q0 * vn0 > ((rhat << 32) | un0)) {
      --q0;
      rhat += vn1;
      if (rhat >> 32 != 0) break;
    }
    *rem = ((un21 << 32) + un0 - q0 * d) >> s;
    return (q1 << 32) | q0;
  }
};

// The one choice of the 128-bit steps; CURVES_SOFT_PORTABLE_WIDE (the CMake option) takes the
// portable form everywhere.
#if defined(__SIZEOF_INT128__) && !defined(CURVES_SOFT_PORTABLE_WIDE)
using DefaultWide = Int128Wide;
#else
using DefaultWide = PortableWide;
#endif

}  // namespace curves::soft
