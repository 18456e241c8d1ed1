/*
 * Forwards the set-up to the backend chosen for the build.
 */
#include "runtime/NumericEnvironment.h"

namespace curves {

void InitNumericEnvironment() { ExtendedBackend::InitUnit(); }

}  // namespace curves
