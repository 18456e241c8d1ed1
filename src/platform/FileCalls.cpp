/*
 * Callers get the table last given to UseFileCalls, held by pointer, or the native one after null.
 */
#include "platform/FileCalls.h"

namespace curves::platform {

namespace {
const FileCalls* current = nullptr;
}

const FileCalls& Files() { return current != nullptr ? *current : NativeFileCalls(); }

void UseFileCalls(const FileCalls* calls) { current = calls; }

}  // namespace curves::platform
