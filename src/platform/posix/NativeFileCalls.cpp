// The file calls on POSIX descriptors. The sharing rule of an open file (others may read it,
// not write it) is kept with advisory flock() locks: a reader holds a shared lock and a
// writer an exclusive one, both taken without waiting, so a second run of the program (or any
// process that locks the same way) meets a held file as "in use" (32). Processes that take no
// locks are not stopped; the system offers nothing stronger to an unprivileged program.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/FileCalls.h"
#include "platform/posix/ErrorMapping.h"

namespace curves::platform {

namespace {

using posix::FailedCall;
using posix::MapErrno;

thread_local int32_t lastError = 0;

void StoreError(int error, FailedCall call, const char* path = nullptr) {
  lastError = MapErrno(error, call, path);
}

bool ToDescriptor(Handle handle, int* fd) {
  if (handle < 0 || handle > INT_MAX) {
    StoreError(EBADF, FailedCall::Other);
    return false;
  }
  *fd = static_cast<int>(handle);
  return true;
}

// Closes a descriptor whose open failed after the fact; the stored error is the first one.
Handle Abandon(int fd) {
  int saved = errno;
  close(fd);
  errno = saved;
  return InvalidHandle;
}

// Filesystems without flock() support: the file is used without a lock rather than refused.
bool LockUnsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

Handle NativeCreateFile(const char* path, Access access, Share, Disposition disposition) {
  bool writing = access == Access::GenericWrite;
  bool creating = disposition == Disposition::CreateAlways;
  // No O_TRUNC: a file that another process holds must not be emptied, so it is emptied only
  // once the lock is ours.
  int flags = (writing ? O_WRONLY : O_RDONLY) | (creating ? O_CREAT : 0) | O_CLOEXEC;
  int fd;
  do {
    fd = open(path, flags, 0666);  // the umask applies
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    StoreError(errno, FailedCall::Open, path);
    return InvalidHandle;
  }
  // A directory opens for reading here, but is no file to read: refused, as writing it is.
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    StoreError(errno, FailedCall::Other);
    return Abandon(fd);
  }
  if (S_ISDIR(status.st_mode)) {
    StoreError(EISDIR, FailedCall::Open, path);
    return Abandon(fd);
  }
  int lock = (writing ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int locked;
  do {
    locked = flock(fd, lock);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 && !LockUnsupported(errno)) {
    StoreError(errno, FailedCall::Lock);
    return Abandon(fd);
  }
  // Devices and pipes have no length to cut.
  if (creating && S_ISREG(status.st_mode) && ftruncate(fd, 0) != 0) {
    StoreError(errno, FailedCall::Other);
    return Abandon(fd);
  }
  return fd;
}

bool NativeReadFile(Handle handle, unsigned char* buffer, int32_t size, int32_t* got) {
  *got = 0;
  int fd;
  if (!ToDescriptor(handle, &fd)) return false;
  if (size < 0) {
    StoreError(EINVAL, FailedCall::Other);
    return false;
  }
  ssize_t n;
  do {
    n = read(fd, buffer, static_cast<std::size_t>(size));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    StoreError(errno, FailedCall::Other);
    return false;
  }
  *got = static_cast<int32_t>(n);
  return true;
}

// A write to a pipe whose reader has gone raises SIGPIPE, and its default action would end the
// process without the exit status the program promises. SIGPIPE is therefore blocked for the
// thread around a write, which then fails with EPIPE; the signal that the write left pending
// is taken back before the old mask returns. One that was pending before is left alone.
class SigpipeHold {
 public:
  SigpipeHold() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &saved_) == 0;
  }
  ~SigpipeHold() {
    if (blocked_) pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  SigpipeHold(const SigpipeHold&) = delete;
  SigpipeHold& operator=(const SigpipeHold&) = delete;

  // After a write failed with EPIPE.
  void TakeBackSignal() {
    if (wasPending_ || !blocked_) return;
    int saved = errno;
    timespec now{};
    while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
    }
    errno = saved;
  }

 private:
  sigset_t pipe_{};
  sigset_t saved_{};
  bool wasPending_ = false;
  bool blocked_ = false;
};

bool NativeWriteFile(Handle handle, const unsigned char* bytes, int32_t count) {
  int fd;
  if (!ToDescriptor(handle, &fd)) return false;
  if (count < 0) {
    StoreError(EINVAL, FailedCall::Other);
    return false;
  }
  SigpipeHold hold;
  // write() may take fewer bytes than offered (a signal, a pipe, a nearly full disk); the
  // seam's one call goes on until all are written or one write fails.
  std::size_t left = static_cast<std::size_t>(count);
  while (left > 0) {
    ssize_t n = write(fd, bytes, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) hold.TakeBackSignal();
      StoreError(errno, FailedCall::Other);
      return false;
    }
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool NativeCloseHandle(Handle handle) {
  int fd;
  if (!ToDescriptor(handle, &fd)) return false;
  // EINTR is no failure: Linux has released the descriptor by then, and closing it again could
  // close one that has just been handed out anew.
  if (close(fd) != 0 && errno != EINTR) {
    StoreError(errno, FailedCall::Other);
    return false;
  }
  return true;
}

FileType NativeGetFileType(Handle handle) {
  int fd;
  if (!ToDescriptor(handle, &fd)) return FileType::Unknown;
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    StoreError(errno, FailedCall::Other);
    return FileType::Unknown;
  }
  if (S_ISCHR(status.st_mode)) return FileType::Char;
  if (S_ISREG(status.st_mode)) return FileType::Disk;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FileType::Pipe;
  return FileType::Unknown;  // directories, block devices
}

Handle NativeGetStdHandle() {
  if (fcntl(STDOUT_FILENO, F_GETFD) == -1) {
    StoreError(errno, FailedCall::Other);
    return InvalidHandle;
  }
  return STDOUT_FILENO;
}

int32_t NativeGetLastError() { return lastError; }

constexpr FileCalls Native{
    NativeCreateFile, NativeReadFile,    NativeWriteFile,    NativeCloseHandle,
    NativeGetFileType, NativeGetStdHandle, NativeGetLastError,
};

}  // namespace

const FileCalls& NativeFileCalls() { return Native; }

}  // namespace curves::platform
