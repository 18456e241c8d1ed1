/*
 * Turns a latched I/O code or an integer overflow into an exception.
 */
#include "runtime/IoCheck.h"

#include "runtime/Errors.h"

namespace curves {

CURVES_RUN_STATE constinit int32_t LastIoCode = 0;

void CheckIo() {
  if (LastIoCode == 0) return;
  int32_t code = LastIoCode;
  // Reset before the throw, else the next check would raise it again.
  LastIoCode = 0;
  throw EInOutError(code, CURVES_CALLER_ADDRESS());
}

void RaiseIntOverflow() { throw EIntOverflow(CURVES_CALLER_ADDRESS()); }

}  // namespace curves
