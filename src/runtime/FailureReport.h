#pragma once
// The two-line failure report:
//   Exception <kind> in module <module> at <offset>.   (ends with LF)
//   <message>.                                         (ends with CR LF)
// The module is the file name of the loaded image that holds the failure address and the offset
// is the address less that image's load address, in at least 8 uppercase hex digits.

#include <cstdint>

#include "runtime/Errors.h"

namespace curves {

inline constexpr int32_t ReportCapacity = 1024;      // 1,023 characters and a terminator
inline constexpr int32_t ModulePathCapacity = 261;   // 260 characters and a terminator

// Composes the report text (without the final CR LF), cut to 1,023 characters, into `text`;
// returns its length. Writing it is the caller's: this only composes.
int32_t ComposeFailureReport(const Exception& error, const void* address,
                             char (&text)[ReportCapacity]);

}  // namespace curves
