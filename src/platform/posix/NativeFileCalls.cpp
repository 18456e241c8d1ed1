// The file calls on POSIX descriptors. The sharing rule of an open file (others may read it,
// not write it) is kept with advisory flock() locks: a reader holds a shared lock and a
// writer an exclusive one, both taken without waiting, so a second run of the program (or any
// process that locks the same way) meets a held file as "in use" (32). Processes that take no
// locks are not stopped; the system offers nothing stronger to an unprivileged program.
//
// EINTR: open, flock, read and write are made again when a signal interrupts them, since an
// interrupted call has done nothing (a write that took some bytes returns their count instead).
// close is not: Linux has released the descriptor by then, and closing it again could close
// one that has just been handed out anew.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>

#include "platform/FileCalls.h"
#include "platform/posix/ErrorMapping.h"

namespace curves::platform {

namespace {

using posix::FailedCall;
using posix::MapErrno;

int32_t Failure(int error, FailedCall call = FailedCall::Other, const char* path = nullptr) {
  return MapErrno(error, call, path);
}

bool ToDescriptor(Handle handle, int* fd) {
  if (handle < 0 || handle > INT_MAX) return false;
  *fd = static_cast<int>(handle);
  return true;
}

int OpenRetrying(const char* path, int flags) {
  int fd;
  do {
    fd = open(path, flags, 0666);  // the umask applies to a new file
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// An existing file is opened as it stands and emptied only once the lock is ours, so that a
// file another process holds keeps its content. A new one is created exclusively, so that
// this call knows it made it and can take it back.
int OpenForWriting(const char* path, bool* created) {
  *created = false;
  int fd = OpenRetrying(path, O_WRONLY | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
  if (fd >= 0) {
    *created = true;
    return fd;
  }
  // Made by another process meanwhile: open that one.
  return errno == EEXIST ? OpenRetrying(path, O_WRONLY | O_CLOEXEC) : fd;
}

// Filesystems without flock() support: the file is used without a lock rather than refused.
bool LockUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

// Opens `path` for reading or writing with the sharing rule; a file this call created is
// removed again when a later step fails, so a failed creation leaves nothing behind.
int32_t OpenShared(const char* path, bool writing, Handle* handle) {
  *handle = NoHandle;
  bool created = false;
  int fd = writing ? OpenForWriting(path, &created) : OpenRetrying(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure(errno, FailedCall::Open, path);

  int32_t code = 0;
  struct stat status {};
  int lock = (writing ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int locked;
  if (fstat(fd, &status) != 0) {
    code = Failure(errno);
  } else if (S_ISDIR(status.st_mode)) {
    // A directory opens for reading here, but is no file to read: refused, as writing it is.
    code = Failure(EISDIR, FailedCall::Open, path);
  } else {
    do {
      locked = flock(fd, lock);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0 && !LockUnsupported(errno)) {
      code = Failure(errno, FailedCall::Lock);
    } else if (writing && !created && S_ISREG(status.st_mode) && ftruncate(fd, 0) != 0) {
      // Devices and pipes have no length to cut; a new file is empty already.
      code = Failure(errno);
    }
  }
  if (code != 0) {
    close(fd);
    if (created) unlink(path);
    return code;
  }
  *handle = fd;
  return 0;
}

void NativePrepareProcess() {
  // A standard descriptor that is closed would be taken by the next file opened, and the
  // failure report would then land in a result file. open() takes the lowest free descriptor,
  // so each closed one is filled in turn with the null device.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) close(opened);
    }
  }
  // A write to a pipe whose reader has gone, or beyond the file size limit, then fails with
  // EPIPE or EFBIG instead of ending the process without a report.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

int32_t NativeOpenToRead(const char* path, Handle* handle) {
  return OpenShared(path, false, handle);
}

int32_t NativeCreateToWrite(const char* path, Handle* handle) {
  return OpenShared(path, true, handle);
}

int32_t NativeRead(Handle handle, unsigned char* buffer, int32_t size, int32_t* got) {
  *got = 0;
  int fd;
  if (!ToDescriptor(handle, &fd)) return Failure(EBADF);
  if (size < 0) return Failure(EINVAL);
  ssize_t n;
  do {
    n = read(fd, buffer, static_cast<std::size_t>(size));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Failure(errno);
  *got = static_cast<int32_t>(n);
  return 0;
}

// After a write that failed part-way: a disk file is cut back to its length before the call,
// and its position with it, so that nothing of the failed block stays and a later write lands
// where this one began. What a pipe or a device has taken cannot be taken back.
void TakeBack(int fd, std::size_t written) {
  off_t end = lseek(fd, 0, SEEK_CUR);
  if (end < 0 || static_cast<std::size_t>(end) < written) return;
  off_t start = end - static_cast<off_t>(written);
  if (ftruncate(fd, start) == 0) lseek(fd, start, SEEK_SET);
}

int32_t NativeWrite(Handle handle, const unsigned char* bytes, int32_t count) {
  int fd;
  if (!ToDescriptor(handle, &fd)) return Failure(EBADF);
  if (count < 0) return Failure(EINVAL);
  // write() may take fewer bytes than offered (a pipe, a nearly full disk, the file size
  // limit); the rest is offered again until all are written or a write fails.
  const std::size_t total = static_cast<std::size_t>(count);
  std::size_t written = 0;
  while (written < total) {
    ssize_t n = write(fd, bytes + written, total - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // No progress is a failure too: offering the bytes again could go on for ever.
    int32_t code = n == 0 ? posix::ErrorWriteTookNothing : Failure(errno);
    if (written > 0) TakeBack(fd, written);
    return code;
  }
  return 0;
}

int32_t NativeClose(Handle handle) {
  int fd;
  if (!ToDescriptor(handle, &fd)) return Failure(EBADF);
  if (close(fd) != 0 && errno != EINTR) return Failure(errno);
  return 0;
}

FileKind NativeKindOf(Handle handle) {
  int fd;
  struct stat status {};
  if (!ToDescriptor(handle, &fd) || fstat(fd, &status) != 0) return FileKind::Unknown;
  if (S_ISCHR(status.st_mode)) return FileKind::Character;
  if (S_ISREG(status.st_mode)) return FileKind::Disk;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FileKind::Pipe;
  return FileKind::Unknown;  // directories, block devices
}

int32_t NativeStandardOutput(Handle* handle) {
  *handle = NoHandle;
  if (fcntl(STDOUT_FILENO, F_GETFD) == -1) return Failure(errno);
  *handle = STDOUT_FILENO;
  return 0;
}

constexpr FileCalls Native{
    .PrepareProcess = NativePrepareProcess,
    .OpenToRead = NativeOpenToRead,
    .CreateToWrite = NativeCreateToWrite,
    .Read = NativeRead,
    .Write = NativeWrite,
    .Close = NativeClose,
    .KindOf = NativeKindOf,
    .StandardOutput = NativeStandardOutput,
};

}  // namespace

const FileCalls& NativeFileCalls() { return Native; }

}  // namespace curves::platform
