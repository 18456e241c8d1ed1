#pragma once
// How far apart two results are where a line of a result file differs in a real: both 23-character
// forms are read back with the program's own number reading, stored as 64-bit reals as the
// program stores them, and counted apart in units of the last place of a 64-bit real.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace curves::replay {

// True when `text` at `start` holds a finite real form: sign or blank, a digit, ".", 14
// digits, "E", the exponent's sign and 4 digits.
bool IsRealFormAt(std::string_view text, std::size_t start);

// The number of 64-bit reals from `a` to `b`, counted on the number line (+0 and -0 are the
// same place). Example: 1 and the next real above it are 1 apart; -min subnormal and +min
// subnormal are 2 apart.
uint64_t UlpsApart(double a, double b);

// Where both lines hold a real form that covers byte `column` (the first differing byte), the
// distance of the two values; nothing when they do not, or when a value lies beyond the range
// of a 64-bit real. Needs the numeric environment set up on the calling thread.
std::optional<uint64_t> UlpsAtDifference(std::string_view first, std::string_view second,
                                         std::size_t column);

}  // namespace curves::replay
