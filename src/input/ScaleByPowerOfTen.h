#pragma once

#include <cstdint>

#include "runtime/Extended.h"

namespace curves {

// m * 10^e (or m / 10^-e) through three tables of powers rounded to extended: first
// 10^(|e| mod 32), then 10^(32 * ((|e| div 32) mod 16)), then 10^(512 * (|e| div 512)), each
// product or quotient rounded. e >= 5120 gives +infinity whatever m is; e <= -5120 gives +0.
// A product beyond the extended range raises EOverflow.
Extended ScaleByPowerOfTen(Extended m, int32_t e);

}  // namespace curves
