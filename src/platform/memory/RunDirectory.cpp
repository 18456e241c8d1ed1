// The WebAssembly build reaches no directory but the one in memory: none can be entered.

#include "platform/RunDirectory.h"

#include "platform/FileCalls.h"

namespace curves::platform {

int32_t EnterRunDirectory(const char*) { return ErrorPathNotFound; }

void LeaveRunDirectory() {}

}  // namespace curves::platform
