#pragma once

#include <cstdint>

#include "runtime/Extended.h"

namespace curves {

// |e| at or beyond this gives +infinity (e > 0) or +0 (e < 0) without looking at m.
inline constexpr int32_t ScaleExponentLimit = 5120;

// m * 10^e (or m / 10^-e) through three tables of powers rounded to extended: first
// 10^(|e| mod 32), then 10^(32 * ((|e| div 32) mod 16)), then 10^(512 * (|e| div 512)), each
// product or quotient rounded, in that order. e == 0 returns m unchanged (even a NaN or -0).
// e >= 5120 gives +infinity whatever m is (also for m = 0 or -0); e <= -5120 gives +0.
// A product beyond the extended range raises EOverflow; a quotient below the normal range
// becomes subnormal or zero without a fault.
// Example: ScaleByPowerOfTen(491, -8) is 491 / 10^8, rounded once to 64 bits.
Extended ScaleByPowerOfTen(Extended m, int32_t e);

}  // namespace curves
