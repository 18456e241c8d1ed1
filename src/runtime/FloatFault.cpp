#include "runtime/FloatFault.h"

#include "runtime/Errors.h"

namespace curves {

void CheckFloatResult(FloatOp op, ExtendedBackend::Raw a, ExtendedBackend::Raw b,
                      ExtendedBackend::Raw result) {
  using Backend = ExtendedBackend;
  const void* address = CURVES_CALLER_ADDRESS();
  // The backend's test may let a finite result through (a fault flag set earlier): no fault.
  if (Backend::IsFinite(result)) return;
  // A NaN operand propagates; no step of the run makes one.
  if (Backend::IsNaN(a) || Backend::IsNaN(b)) return;
  if (Backend::IsNaN(result)) throw EInvalidOp(address);
  // The result is an infinity; it follows from an infinite operand without a fault.
  if (!Backend::IsFinite(a) || (op != FloatOp::Sqrt && !Backend::IsFinite(b))) return;
  if (op == FloatOp::Div && Backend::IsZero(b) && !Backend::IsZero(a)) throw EZeroDivide(address);
  throw EOverflow(address);
}

void RaiseUnorderedCompare() { throw EInvalidOp(CURVES_CALLER_ADDRESS()); }

void RaiseFloatOverflow() { throw EOverflow(CURVES_CALLER_ADDRESS()); }

void RaiseInvalidConversion() { throw EInvalidOp(CURVES_CALLER_ADDRESS()); }

}  // namespace curves
