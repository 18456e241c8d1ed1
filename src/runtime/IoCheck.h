#pragma once
// The latched I/O code and the two calls through which the run raises errors of its own.
// File operations never raise: they store a code here and return; the statement's CheckIo
// turns it into an EInOutError.

#include <cstdint>

#include "platform/RunStateStorage.h"
#include "runtime/Compiler.h"

namespace curves {

// 0 means no failure pending. A later failure replaces an earlier one, so a check reports the
// last failure of its statement. One for the process in the programs, one per thread in the
// Python module's build (platform/RunStateStorage.h).
extern CURVES_RUN_STATE constinit int32_t LastIoCode;

// Raises EInOutError for a stored code (and clears it); returns when none is stored. The
// failure address is the return address of this call.
CURVES_NOINLINE void CheckIo();

// CheckIo with its test inline: the call is made only for a stored code, and raises from there,
// so the failure address is still the calling statement's. For the checks made once a line
// (entry lines, table rows): no call a line.
CURVES_ALWAYS_INLINE inline void CheckIoPending() {
  if (LastIoCode != 0) [[unlikely]]
    CheckIo();
}

// Raises EIntOverflow with the return address of this call as the failure address.
[[noreturn]] CURVES_NOINLINE void RaiseIntOverflow();

}  // namespace curves
