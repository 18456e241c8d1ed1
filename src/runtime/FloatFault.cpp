#include "runtime/FloatFault.h"

#include "runtime/Errors.h"

namespace curves {

void CheckFloatResult(FloatOp op, bool aNaN, bool aFinite, bool aZero, bool bNaN, bool bFinite,
                      bool bZero, bool resultNaN) {
  const void* address = CURVES_CALLER_ADDRESS();
  if (aNaN || bNaN) return;  // a NaN operand propagates; no step of the run makes one
  if (resultNaN) throw EInvalidOp(address);
  // The result is an infinity.
  if (!aFinite || (op != FloatOp::Sqrt && !bFinite)) return;  // it follows from an infinity
  if (op == FloatOp::Div && bZero && !aZero) throw EZeroDivide(address);
  throw EOverflow(address);
}

void RaiseUnorderedCompare() { throw EInvalidOp(CURVES_CALLER_ADDRESS()); }

void RaiseFloatOverflow() { throw EOverflow(CURVES_CALLER_ADDRESS()); }

void RaiseInvalidConversion() { throw EInvalidOp(CURVES_CALLER_ADDRESS()); }

}  // namespace curves
