#pragma once
// The descriptor the native calls resolve relative paths from (AT_FDCWD: the working
// directory); see platform/RunDirectory.h.

#include "platform/RunStateStorage.h"

namespace curves::platform::posix {

extern CURVES_RUN_STATE constinit int RunDirectoryFd;

}  // namespace curves::platform::posix
