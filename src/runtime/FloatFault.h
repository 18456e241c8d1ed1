#pragma once
// Classification of a non-finite result and the raise of the matching error. Kept out of line
// so that the checked operations stay small; the failure address recorded is the return
// address of these calls, that is the check in the statement that faulted.

#include "runtime/Compiler.h"
#include "runtime/ExtendedBackend.h"

namespace curves {

enum class FloatOp { Add, Sub, Mul, Div, Sqrt };

// Called for every NaN or infinite result, and perhaps for some finite ones, with the operands
// and the result as they stand. Raises EInvalidOp, EZeroDivide or EOverflow, or returns for a
// finite result and when the result follows from non-finite operands without a fault (inf + 1,
// inf / 0). For Sqrt the second operand repeats the first.
CURVES_NOINLINE void CheckFloatResult(FloatOp op, ExtendedBackend::Raw a, ExtendedBackend::Raw b,
                                      ExtendedBackend::Raw result);

// A comparison with a NaN operand.
[[noreturn]] CURVES_NOINLINE void RaiseUnorderedCompare();

// Overflow found outside an operation (the store into a 64-bit field).
[[noreturn]] CURVES_NOINLINE void RaiseFloatOverflow();

// An invalid conversion (RoundToInt64 of an infinity or out of range).
[[noreturn]] CURVES_NOINLINE void RaiseInvalidConversion();

}  // namespace curves
