#pragma once
// Where the native file layer's relative paths (NORV/...) start, for this thread's calls: the
// process's working directory, unless a host runs the program in another directory without
// changing the process's own (the Python module's run_directory, from any of its threads).

#include <cstdint>

namespace curves::platform {

// Opens `path` as this thread's run directory: 0, or the system's error number. Each one
// entered is left before the next is entered.
int32_t EnterRunDirectory(const char* path);
// Back to the working directory; closes the one entered.
void LeaveRunDirectory();

}  // namespace curves::platform
