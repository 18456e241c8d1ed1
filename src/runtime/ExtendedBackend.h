#pragma once
// The one place that picks how the extended real is computed. Every other file uses
// `Extended` and never looks at the backend.

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include "runtime/ExtendedX87.h"
namespace curves {
using ExtendedBackend = X87Backend;
}
#else
#error "No extended-real backend for this target: the x87 backend needs GCC or Clang on x86."
#endif
