#include "support/ExtendedPrint.h"

#include <cstdio>

namespace curves {

void PrintTo(const Extended& value, std::ostream* out) {
  char text[96];
  std::snprintf(text, sizeof text, "%c:%04X:%016llX (%.21Lg)", value.SignBit() ? '-' : '+',
                value.BiasedExponent(), static_cast<unsigned long long>(value.Significand()),
                value.ToRaw());
  *out << text;
}

}  // namespace curves
