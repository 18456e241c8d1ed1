#pragma once
// Reading a real token digit by digit in extended precision, as the program first did it: the
// reference for the reader that accumulates the leading digits in an integer. Same contract as
// ParseReal.

#include <cstdint>

#include "number/ParseNumber.h"

namespace curves::testing {

RealParse ParseRealReference(const char* token, int32_t length);

}  // namespace curves::testing
