/*
 * Runs the native file calls of the POSIX layer against real files, pipes, sockets and devices,
 * and checks results, error codes and side effects. A failing call reports through its return
 * value, and GetLastError then gives the code, so the tests read it before making another native
 * call that could fail. Several tests change state of the whole process, such as the descriptor
 * limit, the umask, a signal action or standard output, and put it back before later tests run.
 */
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "TempDirectory.h"
#include "platform/FileCalls.h"
#include "platform/posix/ErrorMapping.h"

namespace curves::platform {
namespace {

using posix::OwnErrorOffset;
using testing::ReadBytes;
using testing::TempDirectory;
using testing::WriteBytes;

using testing::CreateToWrite;
using testing::Native;
using testing::OpenToRead;
using testing::Write;

// The count includes the entries "." and ".." and the descriptor opendir itself uses. These are
// the same in each call, so only the comparison of two counts means something. Gives -1 where the
// directory cannot be opened.
int OpenDescriptorCount() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

// Uses lstat, so a symbolic link counts as existing even when its target does not.
bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// Situations that fail for root as well, so they hold where the tests run with all rights.
TEST(NativeCreateFile, FailuresGiveTheNumbersOfTheMessageTable) {
  TempDirectory dir;
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0777), 0);
  WriteBytes(dir / "file", "x");
  struct OpenCase {
    std::string path;
    bool create;
    int32_t expected;
  };
  const OpenCase cases[] = {
      {dir / "missing", false, ErrorFileNotFound},
      {dir / "nodir/missing", false, ErrorPathNotFound},
      {dir / "nodir/missing", true, ErrorPathNotFound},
      {dir / "file/x", false, ErrorPathNotFound},
      {dir / "file/x", true, ErrorPathNotFound},
      {dir / "sub", true, ErrorAccessDenied},   // a directory where a file should be created
      {dir / "sub", false, ErrorAccessDenied},  // and where one should be read
  };
  // Taken after the setup, so that a difference at the end can only come from the opens in the
  // loop.
  int descriptors = OpenDescriptorCount();
  for (const OpenCase& c : cases) {
    Handle handle = c.create ? CreateToWrite(c.path) : OpenToRead(c.path);
    EXPECT_EQ(handle, InvalidHandle) << c.path;
    EXPECT_EQ(Native().GetLastError(), c.expected) << c.path << (c.create ? " create" : " read");
  }
  EXPECT_FALSE(Exists(dir / "missing")) << "opening for reading must create nothing";
  EXPECT_EQ(OpenDescriptorCount(), descriptors) << "a failed open leaked its descriptor";
}

TEST(NativeCreateFile, NoDescriptorLeftGivesTooManyOpenFiles) {
  TempDirectory dir;
  WriteBytes(dir / "file", "x");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  // With a soft limit of 0 no new descriptor can be had, while those already open go on working.
  // The hard limit is left alone, so the soft one can be raised again without special rights.
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  Handle read = OpenToRead(dir / "file");
  int32_t readError = Native().GetLastError();
  Handle created = CreateToWrite(dir / "new");
  int32_t createError = Native().GetLastError();
  // The limit is restored before the results are checked, because reporting a failure or removing
  // the directory may need descriptors. That is why handles and error codes are first kept in
  // variables.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(read, InvalidHandle);
  EXPECT_EQ(readError, ErrorTooManyOpenFiles);
  EXPECT_EQ(created, InvalidHandle);
  EXPECT_EQ(createError, ErrorTooManyOpenFiles);
}

// flock() locks belong to the open file description, so a second open() in this process stands
// for another process holding the file.
TEST(NativeCreateFile, FileHeldByAnotherIsInUseAndKeepsItsContent) {
  TempDirectory dir;
  const std::string path = dir / "held.txt";
  struct HoldCase {
    const char* holder;
    int lock;
    bool readable;  // readers share; a writer excludes everyone
  };
  const HoldCase cases[] = {{"writer", LOCK_EX, false}, {"reader", LOCK_SH, true}};
  for (const HoldCase& c : cases) {
    WriteBytes(path, "kept content");
    int holder = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // LOCK_NB makes an unexpected conflict fail the test instead of blocking it.
    ASSERT_EQ(flock(holder, c.lock | LOCK_NB), 0);
    int descriptors = OpenDescriptorCount();

    Handle read = OpenToRead(path);
    if (c.readable) {
      EXPECT_NE(read, InvalidHandle) << c.holder;
      // Closed before the creation below, so that only the holder's lock can be the reason for its
      // refusal.
      EXPECT_TRUE(Native().CloseHandle(read));
    } else {
      EXPECT_EQ(read, InvalidHandle) << c.holder;
      EXPECT_EQ(Native().GetLastError(), ErrorSharingViolation) << c.holder;
    }
    EXPECT_EQ(CreateToWrite(path), InvalidHandle) << c.holder;
    EXPECT_EQ(Native().GetLastError(), ErrorSharingViolation) << c.holder;
    // Creation has to get the lock before it empties the file. An open with O_TRUNC would destroy
    // the content first and discover the conflict afterwards.
    EXPECT_EQ(ReadBytes(path), "kept content") << "a held file was emptied; holder " << c.holder;
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << c.holder;
    // Closing the only descriptor of this open file drops its lock, which frees the file for the
    // next round.
    close(holder);
  }
}

// The program's own handles keep the rule among themselves: a result file being written
// cannot be opened as input, and an input file being read cannot be created anew.
TEST(NativeCreateFile, OwnHandlesExcludeEachOther) {
  TempDirectory dir;
  const std::string path = dir / "file.txt";
  WriteBytes(path, "abc");
  Handle reader = OpenToRead(path);
  ASSERT_NE(reader, InvalidHandle);
  Handle second = OpenToRead(path);
  EXPECT_NE(second, InvalidHandle) << "two readers may share a file";
  EXPECT_EQ(CreateToWrite(path), InvalidHandle);
  EXPECT_EQ(Native().GetLastError(), ErrorSharingViolation);
  EXPECT_TRUE(Native().CloseHandle(reader));
  EXPECT_TRUE(Native().CloseHandle(second));

  // Succeeds only if closing the two readers gave up both of their shared locks.
  Handle writer = CreateToWrite(path);
  ASSERT_NE(writer, InvalidHandle);
  EXPECT_EQ(OpenToRead(path), InvalidHandle);
  EXPECT_EQ(Native().GetLastError(), ErrorSharingViolation);
  EXPECT_EQ(CreateToWrite(path), InvalidHandle);
  EXPECT_TRUE(Native().CloseHandle(writer));
}

TEST(NativeCreateFile, CreateAlwaysEmptiesAFileNobodyHoldsAndWritesInOrder) {
  TempDirectory dir;
  const std::string path = dir / "result.txt";
  // Longer than the new text, so that anything left of it would show up behind "new text" in the
  // final comparison.
  WriteBytes(path, "an older and longer content");
  Handle handle = CreateToWrite(path);
  ASSERT_NE(handle, InvalidHandle);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_size, 0) << "emptied at creation, before any write";
  EXPECT_NE(fcntl(static_cast<int>(handle), F_GETFD) & FD_CLOEXEC, 0)
      << "the descriptor must not pass to other programs";
  EXPECT_TRUE(Write(handle, "new "));
  EXPECT_TRUE(Write(handle, "text\r\n"));
  // Writing zero bytes counts as success and must not change the file.
  EXPECT_TRUE(Write(handle, ""));
  EXPECT_TRUE(Native().CloseHandle(handle));
  EXPECT_EQ(ReadBytes(path), "new text\r\n");
}

TEST(NativeCreateFile, NewFileTakesItsModeFromTheUmask) {
  TempDirectory dir;
  // The umask belongs to the whole process, so it is restored right after the creation, before an
  // assertion can leave the test.
  mode_t saved = umask(027);
  Handle handle = CreateToWrite(dir / "new.txt");
  umask(saved);
  ASSERT_NE(handle, InvalidHandle);
  EXPECT_TRUE(Native().CloseHandle(handle));
  struct stat status {};
  ASSERT_EQ(stat((dir / "new.txt").c_str(), &status), 0);
  // 0640 is 0666 with the bits of 027 removed. Asking for 0777 would have given 0750, so the test
  // also shows that no execute permission is requested.
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(NativeReadFile, DeliversAtMostTheRequestedSizeThenZeroAtTheEnd) {
  TempDirectory dir;
  std::string content;
  // 7 is odd, so the first 256 bytes take every byte value once, including 0, 26 and both line-end
  // characters.
  for (int i = 0; i < 300; ++i) content += static_cast<char>(i * 7 + 1);
  WriteBytes(dir / "in.bin", content);
  // The 300 bytes meet different patterns: 128 can come as 128, 128 and 44, while 1000 asks for
  // more than the file holds.
  for (int32_t request : {1, 7, 128, 1000}) {
    Handle handle = OpenToRead(dir / "in.bin");
    ASSERT_NE(handle, InvalidHandle);
    std::string got;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(request));
    int32_t n = -1;
    int calls = 0;
    // The bound keeps a read that never reports the end from hanging the test. Single bytes need
    // 301 calls, the last one giving 0.
    while (calls++ < 1000) {
      ASSERT_TRUE(Native().ReadFile(handle, buffer.data(), request, &n));
      ASSERT_GE(n, 0);
      ASSERT_LE(n, request);
      if (n == 0) break;
      got.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, content) << "request " << request;
    // The end stays the end.
    EXPECT_TRUE(Native().ReadFile(handle, buffer.data(), request, &n));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(Native().CloseHandle(handle));
  }
}

// On Linux, /dev/full accepts being opened for writing but answers a write with ENOSPC. This tests
// the disk-full path without filling a disk, and shows that creation also works on a character
// device.
TEST(NativeWriteFile, FullDeviceFailsWithDiskFull) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
  Handle handle = CreateToWrite("/dev/full");
  ASSERT_NE(handle, InvalidHandle);
  EXPECT_EQ(Native().GetFileType(handle), FileType::Char);
  EXPECT_FALSE(Write(handle, "some bytes"));
  EXPECT_EQ(Native().GetLastError(), ErrorDiskFull);
  EXPECT_TRUE(Native().CloseHandle(handle));
}

// Without care the write would raise SIGPIPE and end this test program.
TEST(NativeWriteFile, PipeWithoutReaderFailsAndTheProcessGoesOn) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // With the only read end closed, a write to the other end gives EPIPE and raises SIGPIPE.
  close(ends[0]);
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);

  EXPECT_FALSE(Write(ends[1], "nobody reads this"));
  EXPECT_EQ(Native().GetLastError(), OwnErrorOffset + EPIPE);

  // Blocking SIGPIPE around the write is not enough: a signal still pending would be delivered
  // once the mask is restored. So both the pending set and the mask are examined after the call.
  sigset_t pending, after;
  sigemptyset(&pending);
  ASSERT_EQ(sigpending(&pending), 0);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "the write's SIGPIPE was left pending";
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
  EXPECT_EQ(sigismember(&after, SIGPIPE), sigismember(&before, SIGPIPE))
      << "the signal mask was not restored";
  close(ends[1]);
}

// A signal handler may portably write to an object of this type; volatile makes the test read the
// current value.
volatile sig_atomic_t interruptions = 0;
void CountInterruption(int) { interruptions = interruptions + 1; }

// A slow reader keeps a pipe full while a timer signal without SA_RESTART interrupts the
// blocked writes: some return early with part of the bytes, some with EINTR. All bytes must
// still arrive, in order, from the one call.
TEST(NativeWriteFile, GoesOnAfterInterruptedAndPartialWrites) {
  // One MiB is far more than a pipe holds by default on Linux (64 KiB), so the writer has to
  // block.
  std::string data(1 << 20, '\0');
  // Neighbouring bytes differ: i = 1 gives 131 >> 3 = 16 and i = 2 gives 262 >> 3 = 32. A lost or
  // repeated byte therefore shifts the pattern visibly.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131) >> 3);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);

  struct sigaction action {}, savedAction {};
  action.sa_handler = CountInterruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGALRM, &action, &savedAction), 0);
  // The reader inherits a mask that blocks the timer, so the signal meets the writer.
  sigset_t alarm, savedMask;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &alarm, &savedMask), 0);
  std::string received;
  std::thread reader([&] {
    // The pause lets the pipe fill up first. The shorter pauses after each chunk then stretch the
    // transfer: 256 full chunks at 200 microseconds take at least 51 milliseconds, many periods of
    // the timer.
    usleep(20000);
    char chunk[4096];
    ssize_t n;
    while ((n = read(ends[0], chunk, sizeof chunk)) > 0) {
      received.append(chunk, static_cast<std::size_t>(n));
      usleep(200);
    }
  });
  // The writing thread must accept SIGALRM again before the timer starts, or no write would be
  // interrupted.
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &savedMask, nullptr), 0);

  interruptions = 0;
  // The first pair is the interval and the second the initial delay, so the signal comes every
  // millisecond. The zeroed value turns the timer off.
  itimerval every{{0, 1000}, {0, 1000}}, stop{};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);
  bool written = Write(ends[1], data);
  setitimer(ITIMER_REAL, &stop, nullptr);
  // The reader's loop ends only when read returns 0, which needs the write end closed; joining
  // before this would wait forever.
  close(ends[1]);
  reader.join();
  close(ends[0]);
  // Restored only after the timer is off, since the default action of SIGALRM ends the process.
  sigaction(SIGALRM, &savedAction, nullptr);

  EXPECT_TRUE(written);
  EXPECT_GT(interruptions, 0) << "no signal came during the write; the test proved nothing";
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data) << "bytes lost or out of order";
}

TEST(NativeGetFileType, KindsOfHandle) {
  TempDirectory dir;
  WriteBytes(dir / "file", "x");
  int file = open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC);
  int directory = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int pipeEnds[2], socketEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socketEnds), 0);
  // Gives a number that was valid a moment ago. Nothing is opened between here and the checks, so
  // the number is not handed out again.
  int closed = dup(file);
  close(closed);
  ASSERT_GE(file, 0);
  ASSERT_GE(directory, 0);
  ASSERT_GE(null, 0);
  struct TypeCase {
    const char* what;
    Handle handle;
    FileType expected;
  };
  // A socket counts as a pipe, while a directory is Unknown although its descriptor is open. The
  // last two rows show that a bad handle gives Unknown as well.
  const TypeCase cases[] = {
      {"regular file", file, FileType::Disk},
      {"/dev/null", null, FileType::Char},
      {"pipe, write end", pipeEnds[1], FileType::Pipe},
      {"pipe, read end", pipeEnds[0], FileType::Pipe},
      {"socket", socketEnds[0], FileType::Pipe},
      {"directory", directory, FileType::Unknown},
      {"closed descriptor", closed, FileType::Unknown},
      {"invalid handle", InvalidHandle, FileType::Unknown},
  };
  for (const TypeCase& c : cases) {
    EXPECT_EQ(Native().GetFileType(c.handle), c.expected) << c.what;
  }
  for (int fd : {file, directory, null, pipeEnds[0], pipeEnds[1], socketEnds[0], socketEnds[1]}) {
    close(fd);
  }
}

TEST(NativeGetStdHandle, StandardOutputWhileOpenInvalidWhenClosed) {
  EXPECT_EQ(Native().GetStdHandle(), STDOUT_FILENO);
  // Both buffers are emptied while descriptor 1 is still open, since text flushed during the gap
  // would be lost.
  std::cout.flush();
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  ASSERT_GE(saved, 0);
  // Until dup2 puts it back, 1 is a free number that the next open could receive. So only the two
  // native calls run in between, and their results are checked later.
  close(STDOUT_FILENO);
  Handle handle = Native().GetStdHandle();
  int32_t error = Native().GetLastError();
  ASSERT_EQ(dup2(saved, STDOUT_FILENO), STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(handle, InvalidHandle);
  EXPECT_EQ(error, OwnErrorOffset + EBADF);
}

TEST(NativeCalls, HandlesThatAreNotOpenFail) {
  int closed = dup(STDOUT_FILENO);
  ASSERT_GE(closed, 0);
  close(closed);
  unsigned char buffer[8];
  // Starts at a value other than 0 to show that a failed read sets the count to 0 itself.
  int32_t got = 99;
  for (Handle handle : {InvalidHandle, static_cast<Handle>(closed)}) {
    EXPECT_FALSE(Native().ReadFile(handle, buffer, sizeof buffer, &got)) << handle;
    EXPECT_EQ(got, 0);
    EXPECT_EQ(Native().GetLastError(), OwnErrorOffset + EBADF);
    EXPECT_FALSE(Write(handle, "x")) << handle;
    EXPECT_EQ(Native().GetLastError(), OwnErrorOffset + EBADF);
    EXPECT_FALSE(Native().CloseHandle(handle)) << handle;
    EXPECT_EQ(Native().GetLastError(), OwnErrorOffset + EBADF);
  }
}

// The two threads fail in different ways: this one with a missing directory, the other with a
// missing file. If the error were shared, the later failure would replace the first, and the last
// check would see ErrorFileNotFound.
TEST(NativeGetLastError, BelongsToTheThreadThatFailed) {
  TempDirectory dir;
  EXPECT_EQ(OpenToRead(dir / "nodir/x"), InvalidHandle);
  int32_t other = 0;
  // Joined at once, so the other thread's failure comes after this thread's and its code is stored
  // before it is compared.
  std::thread([&] {
    EXPECT_EQ(OpenToRead(dir / "missing"), InvalidHandle);
    other = Native().GetLastError();
  }).join();
  EXPECT_EQ(other, ErrorFileNotFound);
  EXPECT_EQ(Native().GetLastError(), ErrorPathNotFound);
}

}  // namespace
}  // namespace curves::platform

#endif  // _WIN32
