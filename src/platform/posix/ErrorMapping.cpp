#include "platform/posix/ErrorMapping.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/FileCalls.h"
#include "platform/posix/RunDirectory.h"

namespace curves::platform::posix {

namespace {

// Whether the part of `path` before its last '/' names a directory. A path without '/' lies
// in the run's directory (the working directory, or the one a host entered), which exists.
bool DirectoryPartExists(const char* path) {
  const char* last = std::strrchr(path, '/');
  if (last == nullptr) return true;
  char directory[PATH_MAX];
  std::size_t n = static_cast<std::size_t>(last - path);
  if (n == 0) n = 1;  // "/name": the root
  // A directory part this long cannot be opened at all; count it as not found.
  if (n >= sizeof directory) return false;
  std::memcpy(directory, path, n);
  directory[n] = '\0';
  struct stat status {};
  return StatusAt(directory, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int32_t MapErrno(int error, FailedCall call, const char* path) {
  switch (error) {
    case ENOENT:
      if (call == FailedCall::Open && path != nullptr && !DirectoryPartExists(path)) {
        return ErrorPathNotFound;
      }
      return ErrorFileNotFound;
    case ENOTDIR:
      return ErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return ErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ErrorAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return ErrorDiskFull;
    default:
      break;
  }
  // EWOULDBLOCK equals EAGAIN on Linux but need not elsewhere, so it cannot be a case label.
  if (call == FailedCall::Lock && (error == EWOULDBLOCK || error == EAGAIN)) {
    return ErrorFileInUse;
  }
  return OwnErrorOffset + error;
}

}  // namespace curves::platform::posix
