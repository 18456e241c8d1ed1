// The POSIX layer's own ground: errno values that map onto the message table, flock() locks
// for the sharing rule, descriptors that do not leak or pass on, writes that go on after a
// signal and are taken back when they fail part-way, and the process made ready at start.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "TempDirectory.h"
#include "platform/FileCalls.h"
#include "platform/posix/ErrorMapping.h"

namespace curves::platform {
namespace {

using posix::OwnErrorOffset;
using testing::CreateToWrite;
using testing::Native;
using testing::OpenToRead;
using testing::ReadBytes;
using testing::TempDirectory;
using testing::Write;
using testing::WriteBytes;

// Runs `body` in a child process, which ends with the status it gives, so that the test
// program's own standard descriptors stay as they are. The child's exit status, or -1 when it
// could not start or did not exit.
template <class Body>
int ExitStatusInChild(const Body& body) {
  std::cout.flush();
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) _exit(body());
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int OpenDescriptorCount() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

TEST(PosixFileCalls, FailedOpensLeakNoDescriptorAndCreateNothing) {
  TempDirectory dir;
  WriteBytes(dir / "file", "x");
  int descriptors = OpenDescriptorCount();
  // A path through a regular file: ENOTDIR, which is a missing path as well.
  EXPECT_EQ(OpenToRead(dir / "file/x").code, ErrorPathNotFound);
  EXPECT_EQ(CreateToWrite(dir / "file/x").code, ErrorPathNotFound);
  EXPECT_EQ(OpenToRead(dir / "missing").code, ErrorFileNotFound);
  EXPECT_EQ(CreateToWrite(dir.path()).code, ErrorAccessDenied);
  EXPECT_EQ(OpenToRead(dir.path()).code, ErrorAccessDenied);
  EXPECT_FALSE(Exists(dir / "missing"));
  EXPECT_EQ(OpenDescriptorCount(), descriptors) << "a failed open leaked its descriptor";
}

TEST(PosixFileCalls, NoDescriptorLeftGivesTooManyOpenFiles) {
  TempDirectory dir;
  WriteBytes(dir / "file", "x");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  int32_t readCode = OpenToRead(dir / "file").code;
  int32_t createCode = CreateToWrite(dir / "new").code;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(readCode, ErrorTooManyOpenFiles);
  EXPECT_EQ(createCode, ErrorTooManyOpenFiles);
  EXPECT_FALSE(Exists(dir / "new"));
}

// flock() locks belong to the open file description, so a descriptor of this process's own
// stands for another process holding the file, however it was opened.
TEST(PosixFileCalls, FileLockedByAnotherIsInUseAndKeepsItsContent) {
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
    ASSERT_EQ(flock(holder, c.lock | LOCK_NB), 0);
    int descriptors = OpenDescriptorCount();

    testing::Opened read = OpenToRead(path);
    if (c.readable) {
      EXPECT_EQ(read.code, 0) << c.holder;
      EXPECT_EQ(Native().Close(read.handle), 0);
    } else {
      EXPECT_EQ(read.code, ErrorFileInUse) << c.holder;
    }
    EXPECT_EQ(CreateToWrite(path).code, ErrorFileInUse) << c.holder;
    EXPECT_EQ(ReadBytes(path), "kept content") << "a held file was emptied; holder " << c.holder;
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << c.holder;
    close(holder);
  }
}

TEST(PosixFileCalls, NewFileTakesItsModeFromTheUmaskAndItsDescriptorStaysHere) {
  TempDirectory dir;
  mode_t saved = umask(027);
  testing::Opened created = CreateToWrite(dir / "new.txt");
  umask(saved);
  ASSERT_EQ(created.code, 0);
  EXPECT_NE(fcntl(static_cast<int>(created.handle), F_GETFD) & FD_CLOEXEC, 0)
      << "the descriptor must not pass to other programs";
  EXPECT_EQ(Native().Close(created.handle), 0);
  testing::Opened read = OpenToRead(dir / "new.txt");
  ASSERT_EQ(read.code, 0);
  EXPECT_NE(fcntl(static_cast<int>(read.handle), F_GETFD) & FD_CLOEXEC, 0)
      << "the descriptor must not pass to other programs";
  EXPECT_EQ(Native().Close(read.handle), 0);
  struct stat status {};
  ASSERT_EQ(stat((dir / "new.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(PosixFileCalls, FullDeviceFailsWithDiskFull) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
  testing::Opened full = CreateToWrite("/dev/full");
  ASSERT_EQ(full.code, 0);
  EXPECT_EQ(Native().KindOf(full.handle), FileKind::Character);
  EXPECT_EQ(Write(full.handle, "some bytes"), ErrorDiskFull);
  EXPECT_EQ(Native().Close(full.handle), 0);
}

// With the process prepared, a pipe whose reader has gone makes the write fail instead of
// ending this test program with SIGPIPE; the same holds for the file size limit below.
TEST(PosixFileCalls, PipeWithoutReaderFailsAndTheProcessGoesOn) {
  Native().PrepareProcess();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  EXPECT_EQ(Write(ends[1], "nobody reads this"), OwnErrorOffset + EPIPE);
  close(ends[1]);
}

// The file size limit lets a write take the bytes up to it and fails the next one: a write
// that fails part-way leaves nothing of its bytes, and a later write lands where it began.
TEST(PosixFileCalls, WriteThatFailsPartWayIsTakenBack) {
  Native().PrepareProcess();
  TempDirectory dir;
  const std::string path = dir / "limited.txt";
  testing::Opened created = CreateToWrite(path);
  ASSERT_EQ(created.code, 0);
  ASSERT_EQ(Write(created.handle, std::string(128, 'a')), 0);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limit = saved;
  limit.rlim_cur = 128 + 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  int32_t failed = Write(created.handle, std::string(128, 'b'));
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(failed, OwnErrorOffset + EFBIG);
  EXPECT_EQ(ReadBytes(path), std::string(128, 'a')) << "part of the failed block stayed";
  EXPECT_EQ(Write(created.handle, "c"), 0);
  EXPECT_EQ(Native().Close(created.handle), 0);
  EXPECT_EQ(ReadBytes(path), std::string(128, 'a').append("c"));
}

volatile sig_atomic_t interruptions = 0;
void CountInterruption(int) { interruptions = interruptions + 1; }

// A slow reader keeps a pipe full while a timer signal without SA_RESTART interrupts the
// blocked writes: some return early with part of the bytes, some with EINTR. All bytes must
// still arrive, in order, from the one call.
TEST(PosixFileCalls, WriteGoesOnAfterInterruptedAndPartialWrites) {
  std::string data(1 << 20, '\0');
  // No period: data that repeats where the pipe cuts the writes would hide a continuation that
  // offers the start again.
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<char>((i * 0x9E3779B97F4A7C15u) >> 56);
  }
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
    usleep(20000);
    char chunk[4096];
    ssize_t n;
    while ((n = read(ends[0], chunk, sizeof chunk)) > 0) {
      received.append(chunk, static_cast<std::size_t>(n));
      usleep(200);
    }
  });
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &savedMask, nullptr), 0);

  interruptions = 0;
  itimerval every{{0, 1000}, {0, 1000}}, stop{};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);
  int32_t written = Write(ends[1], data);
  setitimer(ITIMER_REAL, &stop, nullptr);
  close(ends[1]);
  reader.join();
  close(ends[0]);
  sigaction(SIGALRM, &savedAction, nullptr);

  EXPECT_EQ(written, 0);
  EXPECT_GT(interruptions, 0) << "no signal came during the write; the test proved nothing";
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data) << "bytes lost or out of order";
}

TEST(PosixFileCalls, KindsOfHandle) {
  TempDirectory dir;
  WriteBytes(dir / "file", "x");
  int file = open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC);
  int directory = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int pipeEnds[2], socketEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, socketEnds), 0);
  int closed = dup(file);
  close(closed);
  ASSERT_GE(file, 0);
  ASSERT_GE(directory, 0);
  ASSERT_GE(null, 0);
  struct KindCase {
    const char* what;
    Handle handle;
    FileKind expected;
  };
  const KindCase cases[] = {
      {"regular file", file, FileKind::Disk},
      {"/dev/null", null, FileKind::Character},
      {"pipe, write end", pipeEnds[1], FileKind::Pipe},
      {"pipe, read end", pipeEnds[0], FileKind::Pipe},
      {"socket", socketEnds[0], FileKind::Pipe},
      {"directory", directory, FileKind::Unknown},
      {"closed descriptor", closed, FileKind::Unknown},
      {"no handle", NoHandle, FileKind::Unknown},
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(Native().KindOf(c.handle), c.expected) << c.what;
  }
  for (int fd : {file, directory, null, pipeEnds[0], pipeEnds[1], socketEnds[0], socketEnds[1]}) {
    close(fd);
  }
}

// The kind of a file just created is known from its opening; a descriptor number released
// and used again for something else must be asked afresh, not answered from that.
TEST(PosixFileCalls, KindOfADescriptorNumberUsedAgainIsAskedAfresh) {
  TempDirectory dir;
  testing::Opened created = CreateToWrite(dir / "result.txt");
  ASSERT_EQ(created.code, 0);
  const int number = static_cast<int>(created.handle);
  ASSERT_EQ(Native().Close(created.handle), 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const int other = ends[0] == number ? ends[0] : ends[1];
  ASSERT_EQ(other, number) << "the pipe did not take the released number; nothing shown";
  EXPECT_EQ(Native().KindOf(other), FileKind::Pipe);
  close(ends[0]);
  close(ends[1]);

  testing::Opened again = CreateToWrite(dir / "result.txt");
  ASSERT_EQ(again.code, 0);
  EXPECT_EQ(Native().KindOf(again.handle), FileKind::Disk);
  EXPECT_EQ(Native().KindOf(again.handle), FileKind::Disk) << "asked a second time";
  EXPECT_EQ(Native().Close(again.handle), 0);
}

TEST(PosixFileCalls, StandardOutputThatIsClosedFails) {
  std::cout.flush();
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  ASSERT_GE(saved, 0);
  close(STDOUT_FILENO);
  Handle handle = 0;
  int32_t code = Native().StandardOutput(&handle);
  ASSERT_EQ(dup2(saved, STDOUT_FILENO), STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(code, OwnErrorOffset + EBADF);
  EXPECT_EQ(handle, NoHandle);
}

// In a child, since the test program's own standard descriptors must stay as they are.
TEST(PosixFileCalls, PrepareProcessFillsClosedStandardDescriptorsWithTheNullDevice) {
  struct stat null {};
  ASSERT_EQ(stat("/dev/null", &null), 0);
  const int status = ExitStatusInChild([&] {
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
    Native().PrepareProcess();
    TempDirectory dir;
    testing::Opened created = CreateToWrite(dir / "result.txt");
    struct stat in {
    }, out{}, err{};
    const bool filled = fstat(STDIN_FILENO, &in) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
                        fstat(STDERR_FILENO, &err) == 0 && in.st_rdev == null.st_rdev &&
                        out.st_rdev == null.st_rdev && err.st_rdev == null.st_rdev;
    const bool apart = created.code == 0 && created.handle > STDERR_FILENO;
    if (created.code == 0) Native().Close(created.handle);
    return filled && apart ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "a closed standard descriptor was not filled, or a file took its place";
}

// No descriptor left: standard input, closed, cannot be filled, and the process is not ready.
TEST(PosixFileCalls, PrepareProcessFailsWhenAStandardDescriptorCannotBeFilled) {
  const int status = ExitStatusInChild([] {
    close(STDIN_FILENO);
    rlimit none{0, 0};
    if (setrlimit(RLIMIT_NOFILE, &none) != 0) return 2;
    const int32_t code = Native().PrepareProcess();
    const bool stillClosed = fcntl(STDIN_FILENO, F_GETFD) == -1;
    return code == ErrorTooManyOpenFiles && stillClosed ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "the process counted as ready with a standard descriptor closed";
}

// The least handle above every descriptor, where the handle type has one. A template, so that
// with 32-bit handles the sum that would overflow is never made.
template <typename H>
std::optional<H> FirstHandleBeyondDescriptors() {
  if constexpr (std::numeric_limits<H>::max() > std::numeric_limits<int>::max()) {
    return H{std::numeric_limits<int>::max()} + 1;
  } else {
    return std::nullopt;
  }
}

TEST(PosixFileCalls, HandlesThatAreNotOpenFail) {
  int closed = dup(STDOUT_FILENO);
  ASSERT_GE(closed, 0);
  close(closed);
  unsigned char buffer[8];
  for (Handle handle : {NoHandle, static_cast<Handle>(closed)}) {
    int32_t got = 99;
    EXPECT_EQ(Native().Read(handle, buffer, sizeof buffer, &got), OwnErrorOffset + EBADF);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(Write(handle, "x"), OwnErrorOffset + EBADF) << handle;
    EXPECT_EQ(Native().Close(handle), OwnErrorOffset + EBADF) << handle;
  }
  // A handle beyond the descriptors' range is none either (where a handle is wider than a
  // descriptor; with 32-bit handles there is none).
  if (const std::optional<Handle> beyond = FirstHandleBeyondDescriptors<Handle>()) {
    EXPECT_EQ(Write(*beyond, "x"), OwnErrorOffset + EBADF);
  }
}

// A write or a read of no bytes succeeds; a negative count is refused. Neither touches the
// file.
TEST(PosixFileCalls, WriteOfNoBytesOrOfANegativeCount) {
  Native().PrepareProcess();
  TempDirectory dir;
  const std::string path = dir / "counts.txt";
  testing::Opened created = CreateToWrite(path);
  ASSERT_EQ(created.code, 0);
  const unsigned char bytes[] = {'a'};
  EXPECT_EQ(Native().Write(created.handle, bytes, 0), 0);
  EXPECT_EQ(Native().Write(created.handle, bytes, -1), OwnErrorOffset + EINVAL);
  EXPECT_EQ(Native().Write(created.handle, bytes, 1), 0);
  EXPECT_EQ(Native().Close(created.handle), 0);
  EXPECT_EQ(ReadBytes(path), "a");

  testing::Opened reader = OpenToRead(path);
  ASSERT_EQ(reader.code, 0);
  unsigned char buffer[4] = {};
  int32_t got = 99;
  EXPECT_EQ(Native().Read(reader.handle, buffer, 0, &got), 0);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(Native().Read(reader.handle, buffer, -1, &got), OwnErrorOffset + EINVAL);
  EXPECT_EQ(Native().Read(reader.handle, buffer, 4, &got), 0);
  EXPECT_EQ(got, 1) << "a read of no bytes took one";
  EXPECT_EQ(Native().Close(reader.handle), 0);
}

}  // namespace
}  // namespace curves::platform
