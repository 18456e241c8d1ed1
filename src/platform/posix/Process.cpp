// Programs are started with posix_spawn, which the C library does without copying the caller's
// memory; the working directory is changed in the child by the spawn's own file action.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

ProcessOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workDir, const std::string& outputPath) {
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
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    outcome.error = "cannot start " + program + ": " + Reason(rc);
    return outcome;
  }
  outcome.started = true;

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
