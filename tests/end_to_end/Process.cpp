/*
 * Starts child programs with fork and execvp, waits for them under a deadline, and wraps the file,
 * temporary-directory and lock calls that go with this. A StartedProcess writes its standard
 * output to a file in a directory of its own, which Finish reads once the child is reaped and the
 * destructor removes. BackgroundProcess uses two pipes instead, so its output can be read while it
 * runs. In both classes a pid_ of -1 means that there is no child left to reap.
 */
#include "Process.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace curves::end_to_end {

namespace {

// Runs in the forked child only. It leaves by _exit, so that the child neither runs the parent's
// exit handlers nor flushes its copied stdio buffers. A status of 127 means that execvp failed.
[[noreturn]] void Exec(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& workDir,
                         const std::vector<std::string>& extraEnvironment,
                         const RunOptions& options) {
  // The temporary lives to the end of the statement, so Finish has read the output before the
  // destructor removes it.
  return StartedProcess(argv, workDir, extraEnvironment, options).Finish();
}

StartedProcess::StartedProcess(const std::vector<std::string>& argv, const std::string& workDir,
                               const std::vector<std::string>& extraEnvironment,
                               const RunOptions& options)
    : timeoutSeconds_(options.timeoutSeconds), outputPath_(MakeTempDirectory() + "/stdout") {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A failed setup step ends the child with 126, apart from the 127 of Exec.
    if (chdir(workDir.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    close(in);
    close(out);
    // Closed only now, because an earlier close would let the opens above take the freed number.
    if (options.closeStandardInput) close(0);
    if (options.closeStandardOutput) close(1);
    if (options.fileSizeLimit > 0) {
      // Only the soft limit is lowered. It covers the standard output file too.
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), RLIM_INFINITY};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // putenv keeps the pointer, not a copy; the strings outlive the call because Exec follows at
    // once.
    for (const std::string& setting : extraEnvironment) putenv(const_cast<char*>(setting.c_str()));
    Exec(argv);
  }
}

void StartedProcess::Send(int signal) { kill(pid_, signal); }

StartedProcess::~StartedProcess() {
  if (pid_ >= 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  RemoveTree(std::filesystem::path(outputPath_).parent_path().string());
}

ProcessResult StartedProcess::Finish() {
  int status = 0;
  // Polled, so that a program that hangs is ended rather than the test.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      // SIGKILL cannot be caught, so this wait may block. A program killed here gives exitStatus
      // -1 and signal 9.
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Keeps the destructor from killing a process that has since been given the same number.
  pid_ = -1;
  ProcessResult result;
  result.exitStatus = ExitStatus(status);
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.standardOutput = ReadFileBytes(outputPath_);
  return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv) {
  // Close-on-exec, so that no other child keeps the test's ends open; dup2 clears it for 0, 1.
  int toChild[2];
  int fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    Exec(argv);
  }
  // With the parent's copy of the child's write end open, ReadLine would never see the end of the
  // output.
  close(toChild[0]);
  close(fromChild[1]);
  input_ = toChild[1];
  output_ = fromChild[0];
}

BackgroundProcess::~BackgroundProcess() {
  // Stopped before output_ is closed, since a child still writing would otherwise get SIGPIPE.
  Stop();
  if (output_ >= 0) close(output_);
}

// Bytes after the line feed stay in pending_: reading "a\nb" gives "a" and keeps "b" for the next
// call. An empty line also gives "".
std::string BackgroundProcess::ReadLine(int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (std::size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready = {output_, POLLIN, 0};
    // The time left is worked out anew each round, so small reads do not extend it. A negative
    // timeout would make poll wait forever.
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return "";
    char bytes[256];
    ssize_t got = read(output_, bytes, sizeof bytes);
    if (got <= 0) return "";
    pending_.append(bytes, static_cast<std::size_t>(got));
  }
}

int BackgroundProcess::Stop() {
  if (pid_ < 0) return -1;
  // The child sees the end of its standard input, its signal to finish.
  close(input_);
  input_ = -1;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  return ExitStatus(status);
}

// A file that cannot be opened gives "", as an empty one does.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool PathExists(const std::string& path) { return std::filesystem::exists(path); }

void RemoveTree(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // An immutable file cannot be unlinked, so the flags are cleared before remove_all. Errors here
  // only end the walk; a missing path is no failure.
  for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error)) SetImmutable(it->path().string(), false);
  }
  if (fs::is_regular_file(path, error)) SetImmutable(path, false);
  fs::remove_all(path);
}

void MakeDirectory(const std::string& path) { std::filesystem::create_directories(path); }

std::string MakeTempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "curves-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::string SetImmutable(const std::string& path, bool immutable) {
  // Read-only, as an immutable file cannot be opened for writing; O_NONBLOCK keeps a FIFO from
  // blocking the open.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string("cannot open ") + path + ": " + std::strerror(errno);
  // The kernel reads and writes an int here, whatever the request's declared type.
  int flags = 0;
  std::string why;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    why = std::string("cannot read the file flags: ") + std::strerror(errno);
  } else if (((flags & FS_IMMUTABLE_FL) != 0) != immutable) {
    // The other flags are written back as read. When the bit is already as wanted, nothing is set
    // and no privilege is needed.
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
      why = std::string("cannot set the immutable flag: ") + std::strerror(errno);
    }
  }
  close(fd);
  return why;
}

ExclusiveLock::ExclusiveLock(const std::string& path, bool wait)
    : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
  if (fd_ < 0 || flock(fd_, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
    // The destructor does not run when the constructor throws.
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("cannot lock " + path);
  }
}

// Closing the descriptor releases the lock; the file itself stays.
ExclusiveLock::~ExclusiveLock() { close(fd_); }

}  // namespace curves::end_to_end
