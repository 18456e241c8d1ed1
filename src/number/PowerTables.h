#pragma once
// The three tables of powers of ten that ScaleByPowerOfTen applies. Every entry is
// P(n) = 10^n rounded once to the nearest extended real (64-bit significand, ties to even),
// given by its bit fields: the biased exponent (bias 16383) and the 64-bit significand with
// its explicit integer bit; the sign is always clear. P(0)..P(27) are exact (10^27 = 5^27·2^27
// and 5^27 < 2^64); from P(28) on the entries are rounded. The fields were derived from the
// exact integer 10^n rounded to 64 bits; the input tests recompute every entry that way.
//   T0: P(u)       for u = 0..31
//   T1: P(32·v)    for v = 1..15 (T1[v - 1])
//   T2: P(512·w)   for w = 1..9  (T2[w - 1]); 512·9 = 4608 is the largest, since |E| < 5120

#include <cstdint>

#include "runtime/Assert.h"
#include "runtime/Extended.h"

namespace curves::powers {

struct PowerFields {
  uint16_t BiasedExponent;
  uint64_t Significand;
};

inline constexpr PowerFields T0[32] = {
    {0x3FFF, 0x8000000000000000},  // P(0)
    {0x4002, 0xA000000000000000},  // P(1)
    {0x4005, 0xC800000000000000},  // P(2)
    {0x4008, 0xFA00000000000000},  // P(3)
    {0x400C, 0x9C40000000000000},  // P(4)
    {0x400F, 0xC350000000000000},  // P(5)
    {0x4012, 0xF424000000000000},  // P(6)
    {0x4016, 0x9896800000000000},  // P(7)
    {0x4019, 0xBEBC200000000000},  // P(8)
    {0x401C, 0xEE6B280000000000},  // P(9)
    {0x4020, 0x9502F90000000000},  // P(10)
    {0x4023, 0xBA43B74000000000},  // P(11)
    {0x4026, 0xE8D4A51000000000},  // P(12)
    {0x402A, 0x9184E72A00000000},  // P(13)
    {0x402D, 0xB5E620F480000000},  // P(14)
    {0x4030, 0xE35FA931A0000000},  // P(15)
    {0x4034, 0x8E1BC9BF04000000},  // P(16)
    {0x4037, 0xB1A2BC2EC5000000},  // P(17)
    {0x403A, 0xDE0B6B3A76400000},  // P(18)
    {0x403E, 0x8AC7230489E80000},  // P(19)
    {0x4041, 0xAD78EBC5AC620000},  // P(20)
    {0x4044, 0xD8D726B7177A8000},  // P(21)
    {0x4048, 0x878678326EAC9000},  // P(22)
    {0x404B, 0xA968163F0A57B400},  // P(23)
    {0x404E, 0xD3C21BCECCEDA100},  // P(24)
    {0x4052, 0x84595161401484A0},  // P(25)
    {0x4055, 0xA56FA5B99019A5C8},  // P(26)
    {0x4058, 0xCECB8F27F4200F3A},  // P(27), the last exact one
    {0x405C, 0x813F3978F8940984},  // P(28)
    {0x405F, 0xA18F07D736B90BE5},  // P(29)
    {0x4062, 0xC9F2C9CD04674EDF},  // P(30)
    {0x4065, 0xFC6F7C4045812296},  // P(31)
};

inline constexpr PowerFields T1[15] = {
    {0x4069, 0x9DC5ADA82B70B59E},  // P(32)
    {0x40D3, 0xC2781F49FFCFA6D5},  // P(64)
    {0x413D, 0xEFB3AB16C59B14A3},  // P(96)
    {0x41A8, 0x93BA47C980E98CE0},  // P(128)
    {0x4212, 0xB616A12B7FE617AA},  // P(160)
    {0x427C, 0xE070F78D3927556B},  // P(192)
    {0x42E7, 0x8A5296FFE33CC930},  // P(224)
    {0x4351, 0xAA7EEBFB9DF9DE8E},  // P(256)
    {0x43BB, 0xD226FC195C6A2F8C},  // P(288)
    {0x4426, 0x81842F29F2CCE376},  // P(320)
    {0x4490, 0x9FA42700DB900AD2},  // P(352)
    {0x44FA, 0xC4C5E310AEF8AA17},  // P(384)
    {0x4564, 0xF28A9C07E9B09C59},  // P(416)
    {0x45CF, 0x957A4AE1EBF7F3D4},  // P(448)
    {0x4639, 0xB83ED8DC0795A262},  // P(480)
};

inline constexpr PowerFields T2[9] = {
    {0x46A3, 0xE319A0AEA60E91C7},  // P(512)
    {0x4D48, 0xC976758681750C17},  // P(1024)
    {0x53ED, 0xB2B8353B3993A7E4},  // P(1536)
    {0x5A92, 0x9E8B3B5DC53D5DE5},  // P(2048)
    {0x6137, 0x8CA554C020A1F0A6},  // P(2560)
    {0x67DB, 0xF9895D25D88B5A8B},  // P(3072)
    {0x6E80, 0xDD5DC8A2BF27F3F8},  // P(3584)
    {0x7525, 0xC46052028A20979B},  // P(4096)
    {0x7BCA, 0xAE3511626ED559F0},  // P(4608)
};

inline Extended PowerValue(const PowerFields& p) {
  return Extended::FromFields(false, p.BiasedExponent, p.Significand);
}

// P(0)..P(22) once more, as 64-bit reals: 10^n = 5^n * 2^n and 5^22 < 2^53, so each is exact
// there and widens exactly to its T0 entry (the input tests compare every one bit for bit). A
// short scale loads one of these instead of building the entry from its fields.
inline constexpr double ExactPowersAsReal64[23] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

// m * 10^e for 0 < |e| < 32, exactly as the scale step does it: there (|e| div 32) mod 16 and
// |e| div 512 are both 0, so only the P(|e|) step applies, one product or quotient rounded.
// For the callers' short scales, without the call and the table arithmetic.
inline Extended ScaleWithinFirstTable(Extended m, int32_t e) {
  const int32_t n = e < 0 ? -e : e;
  CURVES_ASSERT(n > 0 && n < 32);  // T0's range, where the other two steps are none
  const Extended p = n < 23 ? Extended(ExactPowersAsReal64[n]) : PowerValue(T0[n]);
  return e < 0 ? m / p : m * p;
}

}  // namespace curves::powers
