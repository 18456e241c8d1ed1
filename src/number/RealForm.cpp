/*
 * Wraps the inline formatting steps as ordinary out-of-line functions.
 */
#include "number/RealForm.h"

#include "number/RealFormSteps.h"

namespace curves {

void FormatReal(Extended value, char* out) { FormatRealInline(value, out); }

// Zeros, subnormals and specials end up in FormatReal above.
void FormatReal64(double value, char* out) { FormatReal64Inline(value, out); }

}  // namespace curves
