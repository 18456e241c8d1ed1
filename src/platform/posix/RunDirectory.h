#pragma once
// The descriptor the native calls resolve relative paths from (AT_FDCWD: the working
// directory); see platform/RunDirectory.h. In the working directory the calls are the plain
// ones (open, stat, unlink), as a library loaded into the program to fail them expects.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/RunStateStorage.h"

namespace curves::platform::posix {

extern CURVES_RUN_STATE constinit int RunDirectoryFd;

inline bool InWorkingDirectory() { return RunDirectoryFd == AT_FDCWD; }

inline int StatusAt(const char* path, struct stat* status) {
  return InWorkingDirectory() ? stat(path, status) : fstatat(RunDirectoryFd, path, status, 0);
}

inline int UnlinkAt(const char* path) {
  return InWorkingDirectory() ? unlink(path) : unlinkat(RunDirectoryFd, path, 0);
}

}  // namespace curves::platform::posix
