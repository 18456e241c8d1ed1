// The file calls on POSIX descriptors. The sharing rule of an open file (others may read it,
// not write it) is kept with advisory flock() locks: a reader holds a shared lock and a
// writer an exclusive one, both taken without waiting, so a second run of the program (or any
// process that locks the same way) meets a held file as "in use" (32). Processes that take no
// locks are not stopped; the system offers nothing stronger to an unprivileged program.
//
// Every call that a signal can interrupt goes through RetryInterrupted; every descriptor of a
// file is opened close-on-exec.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "platform/DataDirectory.h"
#include "platform/FileCalls.h"
#include "platform/posix/ErrorMapping.h"
#include "platform/posix/Interrupted.h"
#include "platform/posix/RunDirectory.h"

namespace curves::platform {

namespace {

using posix::FailedCall;
using posix::MapErrno;
using posix::RetryInterrupted;

int32_t Failure(int error, FailedCall call = FailedCall::Other, const char* path = nullptr) {
  return MapErrno(error, call, path);
}

bool ToDescriptor(Handle handle, int* fd) {
  if (handle < 0 || handle > INT_MAX) return false;
  *fd = static_cast<int>(handle);
  return true;
}

int OpenFile(const char* path, int flags) {
  // The umask applies to a new file.
  const int all = flags | O_CLOEXEC;
  return RetryInterrupted([&] {
    return posix::InWorkingDirectory() ? open(path, all, 0666)
                                       : openat(posix::RunDirectoryFd, path, all, 0666);
  });
}

// Filesystems without flock() support: the file is used without a lock rather than refused.
bool LockUnsupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

// Takes the lock without waiting: 0, or the error number (32 when another process holds it).
// *locked tells whether the lock is ours, which it is not where the filesystem has none.
int32_t LockFile(int fd, int lock, bool* locked) {
  *locked = false;
  if (RetryInterrupted([&] { return flock(fd, lock | LOCK_NB); }) == 0) {
    *locked = true;
    return 0;
  }
  return LockUnsupported(errno) ? 0 : Failure(errno, FailedCall::Lock);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the open file of `status` is one of the run's input files under another name.
bool IsInputFile(const struct stat& status) {
  for (const char* input : InputFilePaths) {
    struct stat inputStatus {};
    if (posix::StatusAt(input, &inputStatus) == 0 && SameFile(inputStatus, status)) return true;
  }
  return false;
}

FileKind KindOfStatus(const struct stat& status) {
  if (S_ISCHR(status.st_mode)) return FileKind::Character;
  if (S_ISREG(status.st_mode)) return FileKind::Disk;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FileKind::Pipe;
  return FileKind::Unknown;  // directories, block devices
}

int32_t NativeOpenToRead(const char* path, Handle* handle) {
  *handle = NoHandle;
  int fd = OpenFile(path, O_RDONLY);
  if (fd < 0) return Failure(errno, FailedCall::Open, path);
  struct stat status {};
  bool locked = false;
  int32_t code = 0;
  if (fstat(fd, &status) != 0) {
    code = Failure(errno);
  } else if (S_ISDIR(status.st_mode)) {
    // A directory opens for reading here, but is no file to read: refused, as writing it is.
    code = Failure(EISDIR, FailedCall::Open, path);
  } else {
    code = LockFile(fd, LOCK_SH, &locked);
  }
  if (code != 0) {
    close(fd);
    return code;
  }
  *handle = fd;
  return 0;
}

// What opening a result file as it stands did.
enum class Opened { Existing, Created, Failed, GoneMeanwhile };

// The file at `path`, opened for writing as it stands into *fd: an existing one is not emptied
// here. A missing one is created exclusively, so that the caller knows this call made it. When
// another process made it meanwhile, that one is opened; GoneMeanwhile: it was removed again
// before that open (another run does so when a later step of its own fails), and the path is
// to be tried again from the start. Failed leaves the error in errno.
Opened OpenToWriteAsItStands(const char* path, int* fd) {
  *fd = OpenFile(path, O_WRONLY);
  if (*fd >= 0) return Opened::Existing;
  if (errno != ENOENT) return Opened::Failed;
  *fd = OpenFile(path, O_WRONLY | O_CREAT | O_EXCL);
  if (*fd >= 0) return Opened::Created;
  if (errno != EEXIST) return Opened::Failed;
  *fd = OpenFile(path, O_WRONLY);
  if (*fd >= 0) return Opened::Existing;
  return errno == ENOENT ? Opened::GoneMeanwhile : Opened::Failed;
}

// A result of TakeToWrite: the file was removed by its holder between this call's open and
// its lock, and the path is to be opened again.
constexpr int32_t RemovedMeanwhile = -1;

// Makes the open file at `path` this run's: locked, not an input, and empty. The lock comes
// first and decides everything after it: a file whose lock is another's belongs to that run
// and is left as it is, even one this call created an instant before (the other run opened
// it since). Only under the lock is a file emptied, so bytes another run wrote before it are
// gone, and only under the lock is a file this call created removed again when a later step
// fails. Where the filesystem has no locks, nothing tells whether another run opened the file
// since, so such a file is never removed.
int32_t TakeToWrite(int fd, const char* path, bool created) {
  bool locked = false;
  if (int32_t code = LockFile(fd, LOCK_EX, &locked); code != 0) return code;
  const auto failed = [&](int32_t code) {
    if (created && locked) posix::UnlinkAt(path);
    return code;
  };
  struct stat status {};
  if (fstat(fd, &status) != 0) return failed(Failure(errno));
  // Another run removes a file only under its lock, so a file of no name here was removed
  // after this call opened it: not this run's to write.
  if (locked && status.st_nlink == 0) return RemovedMeanwhile;
  if (IsInputFile(status)) return failed(Failure(EACCES, FailedCall::Open, path));
  // Devices and pipes have no length to cut.
  if (S_ISREG(status.st_mode) && RetryInterrupted([&] { return ftruncate(fd, 0); }) != 0) {
    return failed(Failure(errno));
  }
  return 0;
}

// How often a file removed by another process, before this call's open or before its lock, is
// opened again before it counts as in use.
constexpr int OpenAttempts = 4;

int32_t NativeCreateToWrite(const char* path, Handle* handle) {
  *handle = NoHandle;
  for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
    int fd = -1;
    const Opened opened = OpenToWriteAsItStands(path, &fd);
    if (opened == Opened::GoneMeanwhile) continue;
    if (opened == Opened::Failed) return Failure(errno, FailedCall::Open, path);
    int32_t code = TakeToWrite(fd, path, opened == Opened::Created);
    if (code == 0) {
      *handle = fd;
      return 0;
    }
    close(fd);
    if (code != RemovedMeanwhile) return code;
  }
  return ErrorFileInUse;
}

int32_t NativePrepareProcess() {
  // A standard descriptor that is closed would be taken by the next file opened, and the
  // failure report would then land in a result file. open() takes the lowest free descriptor,
  // so each closed one is filled in turn with the null device. These are the descriptors a
  // started program is meant to inherit, so they are not close-on-exec.
  // One poll() asks after all three (a closed one answers POLLNVAL) where a status call each
  // made three: measured, 2 system calls fewer on every run. Should the poll itself fail,
  // each descriptor is asked on its own.
  pollfd standard[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  const bool polled = RetryInterrupted([&] { return poll(standard, 3, 0); }) >= 0;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (polled ? (standard[fd].revents & POLLNVAL) == 0
               : fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    int opened = RetryInterrupted(
        [&] { return open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY); });
    if (opened == fd) continue;
    int error = opened < 0 ? errno : EBADF;
    if (opened >= 0) close(opened);
    return Failure(error);
  }
  // A write to a pipe whose reader has gone, or beyond the file size limit, then fails with
  // EPIPE or EFBIG instead of ending the process without a report.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
  return 0;
}

int32_t NativeRead(Handle handle, unsigned char* buffer, int32_t size, int32_t* got) {
  *got = 0;
  int fd;
  if (!ToDescriptor(handle, &fd)) return Failure(EBADF);
  if (size < 0) return Failure(EINVAL);
  ssize_t n = RetryInterrupted([&] { return read(fd, buffer, static_cast<std::size_t>(size)); });
  if (n < 0) return Failure(errno);
  *got = static_cast<int32_t>(n);
  return 0;
}

// After a write that failed part-way: a disk file is cut back to its length before the call,
// and its position with it, so that nothing of the failed block stays and a later write lands
// where this one began. When the cut itself fails, the file keeps the bytes the call took, a
// part of the block, and its position stays after them, so a later write follows them. What a
// pipe or a device has taken cannot be taken back.
void TakeBack(int fd, std::size_t written) {
  off_t end = lseek(fd, 0, SEEK_CUR);
  if (end < 0 || static_cast<std::size_t>(end) < written) return;
  off_t start = end - static_cast<off_t>(written);
  if (RetryInterrupted([&] { return ftruncate(fd, start); }) == 0) lseek(fd, start, SEEK_SET);
}

// The write after the first call, `n` its result: the rest offered again until all is
// written or a write fails. write() may take fewer bytes than offered (a pipe, a nearly full
// disk, the file size limit), and an interrupted call has done nothing and is made again.
[[gnu::noinline]] int32_t FinishWrite(int fd, const unsigned char* bytes, std::size_t total,
                                      ssize_t n) {
  std::size_t written = 0;
  for (;;) {
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      if (written >= total) return 0;
    } else if (n == 0 || errno != EINTR) {
      // No progress is a failure too: offering the bytes again could go on for ever.
      int32_t code = n == 0 ? posix::ErrorWriteTookNothing : Failure(errno);
      if (written > 0) TakeBack(fd, written);
      return code;
    }
    n = write(fd, bytes + written, total - written);
  }
}

// The common case inline: a descriptor, bytes to write, and one call that takes them all; the
// rest out of line: the common call saves no registers for a loop it does not need (see the
// benchmark, wide-through-zero).
int32_t NativeWrite(Handle handle, const unsigned char* bytes, int32_t count) {
  if (static_cast<std::uintptr_t>(handle) <= INT_MAX && count > 0) [[likely]] {
    const int fd = static_cast<int>(handle);
    const auto total = static_cast<std::size_t>(count);
    const ssize_t n = write(fd, bytes, total);
    if (n == static_cast<ssize_t>(total)) [[likely]]
      return 0;
    return FinishWrite(fd, bytes, total, n);
  }
  int fd;
  if (!ToDescriptor(handle, &fd)) return Failure(EBADF);
  if (count < 0) return Failure(EINVAL);
  return 0;  // nothing to write
}

int32_t NativeClose(Handle handle) {
  int fd;
  if (!ToDescriptor(handle, &fd)) return Failure(EBADF);
  // Not made again after EINTR: the descriptor is released by then (Interrupted.h).
  if (close(fd) != 0 && errno != EINTR) return Failure(errno);
  return 0;
}

// Asked of the descriptor each time: the layer keeps nothing between calls, so that runs on
// several threads (the embedding host's) share no state here.
FileKind NativeKindOf(Handle handle) {
  int fd;
  struct stat status {};
  if (!ToDescriptor(handle, &fd)) return FileKind::Unknown;
  if (fstat(fd, &status) != 0) return FileKind::Unknown;
  return KindOfStatus(status);
}

int32_t NativeStandardOutput(Handle* handle) {
  *handle = NoHandle;
  // The status call fails on a closed descriptor just as asking for its flags does.
  struct stat status {};
  if (fstat(STDOUT_FILENO, &status) != 0) return Failure(errno);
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
