/*
 * Keeps a directory open as the base for relative paths until it is left.
 */
#include "platform/RunDirectory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/RunDirectory.h"

namespace curves::platform {

namespace posix {

CURVES_RUN_STATE constinit int RunDirectoryFd = AT_FDCWD;

}  // namespace posix

int32_t EnterRunDirectory(const char* path) {
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // An earlier descriptor is not closed here, so leave before entering again.
  posix::RunDirectoryFd = fd;
  return 0;
}

void LeaveRunDirectory() {
  // AT_FDCWD is no open descriptor, so a repeated leave closes nothing.
  if (posix::RunDirectoryFd != AT_FDCWD) close(posix::RunDirectoryFd);
  posix::RunDirectoryFd = AT_FDCWD;
}

}  // namespace curves::platform
