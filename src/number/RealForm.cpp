#include "number/RealForm.h"

#include "number/RealFormSteps.h"

namespace curves {

void FormatReal(Extended value, char* out) { FormatRealInline(value, out); }

}  // namespace curves
