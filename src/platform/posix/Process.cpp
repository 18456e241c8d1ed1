// Programs are started with posix_spawn, which the C library does without copying the caller's
// memory; the working directory is changed in the child by the spawn's own file action, and the
// child is the leader of a process group of its own. It is waited for through a descriptor of
// the process (pidfd), so that an exit is seen at once while the time limit and the request to
// end are looked at between waits.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "platform/Process.h"

extern char** environ;

namespace curves::platform {

namespace {

std::string Reason(int code) { return std::generic_category().message(code); }

// Closes on scope exit; every descriptor here is opened close-on-exec, so that a program
// started by another thread meanwhile inherits none of them.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

using Clock = std::chrono::steady_clock;

// Longest wait between looks at the time limit and at the request to end.
constexpr int LookMilliseconds = 20;
// The time a program asked to end (SIGTERM) has before it is killed.
constexpr double GraceSeconds = 1.0;

// Waits up to `milliseconds` for the program to end, leaving it unreaped (its process group
// then still exists, and no other process can take its number). True when it has ended.
bool WaitForExit(pid_t pid, int pidfd, int milliseconds) {
  if (pidfd >= 0) {
    pollfd watched{pidfd, POLLIN, 0};
    int ready = ::poll(&watched, 1, milliseconds);
    if (ready < 0 && errno == EINTR) return false;  // a signal: looked at again by the caller
    return ready != 0;  // ended, or the descriptor fails, and waitpid then tells
  }
  // Without pidfd (kernels before 5.3): look every millisecond.
  for (int waited = 0;; ++waited) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno != EINTR) return true;
    } else if (info.si_pid == pid) {
      return true;
    }
    if (waited >= milliseconds) return false;
    timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
}

// Asks the program's process group to end, and kills it when it has not within the grace.
void EndGroup(pid_t pid, int pidfd) {
  ::kill(-pid, SIGTERM);
  Clock::time_point asked = Clock::now();
  while (std::chrono::duration<double>(Clock::now() - asked).count() < GraceSeconds) {
    if (WaitForExit(pid, pidfd, LookMilliseconds)) return;
  }
  ::kill(-pid, SIGKILL);
}

}  // namespace

ProcessOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workDir, const std::string& outputPath,
                          const ProcessLimits& limits) {
  ProcessOutcome outcome;
  Descriptor output{::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  if (output.fd < 0) {
    outcome.error = "cannot create " + outputPath + ": " + Reason(errno);
    return outcome;
  }
  Descriptor null{::open("/dev/null", O_RDWR | O_CLOEXEC)};
  if (null.fd < 0) {
    outcome.error = "cannot open /dev/null: " + Reason(errno);
    return outcome;
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copies, so only descriptors 0, 1 and 2 reach the program.
  posix_spawn_file_actions_adddup2(&actions, null.fd, 0);
  posix_spawn_file_actions_adddup2(&actions, output.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, null.fd, 2);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  // Its own process group; SIGPIPE handled as by default (it is ignored here, and an ignored
  // signal would stay ignored through exec; the caught ones are reset by exec itself, and
  // resetting all 64 would cost the spawn as many calls) and no signal blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t ignored;
  sigemptyset(&ignored);
  sigaddset(&ignored, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &ignored);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    outcome.error = "cannot start " + program + ": " + Reason(rc);
    return outcome;
  }
  outcome.started = true;

  Descriptor pidfd{static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
  Clock::time_point start = Clock::now();
  while (!WaitForExit(pid, pidfd.fd, LookMilliseconds)) {
    if (limits.endNow != nullptr && limits.endNow->load()) {
      outcome.ended = true;
    } else if (limits.timeoutSeconds > 0 &&
               std::chrono::duration<double>(Clock::now() - start).count() >=
                   limits.timeoutSeconds) {
      outcome.timedOut = true;
    } else {
      continue;
    }
    EndGroup(pid, pidfd.fd);
    break;
  }
  // Whatever the program started and left in its group ends with it; the group cannot have
  // been taken by another process, since its leader is not yet reaped.
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      outcome.error = "cannot wait for " + program + ": " + Reason(errno);
      return outcome;
    }
  }
  if (WIFEXITED(status)) {
    outcome.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

bool StandardErrorIsTerminal() { return ::isatty(2) == 1; }

}  // namespace curves::platform
