#pragma once
// Starting another program and waiting for it to end, for the companion programs that drive
// `curves` (the program itself starts nothing), and what such a driver asks of the system
// besides: the requests to stop, the processors it may use, its host's name, a private
// scratch directory.

#include <atomic>
#include <string>
#include <vector>

namespace curves::platform {

struct ProcessOutcome {
  bool started = false;  // false: it could not be started, and `error` says why
  int exitStatus = -1;   // its exit status; -1 when it did not end normally
  int signal = 0;        // the signal that ended it, if one did (never on Windows)
  bool timedOut = false;  // ended by us when its time was up
  bool ended = false;     // ended by us when `ProcessLimits::endNow` was set
  std::string error;
};

struct ProcessLimits {
  double timeoutSeconds = 0;  // 0: no limit
  // When it becomes true while the program runs, the program is ended.
  const std::atomic<bool>* endNow = nullptr;
};

// Runs `program` (a path; a bare name is looked up as the system looks up commands) with
// `arguments` in the directory `workDir`, with standard input and standard error on the null
// device and standard output into the file `outputPath` (created or replaced), and waits for it
// to end. The program runs in a process group (a job object on Windows) of its own, so that
// a Ctrl+C at the terminal does not reach it, and ending it ends whatever it started too:
// asked to end (SIGTERM) and, a second later, killed. Safe to call from several threads at
// once: no handle or descriptor of one call reaches the program of another.
ProcessOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workDir, const std::string& outputPath,
                          const ProcessLimits& limits = {});

// True when standard error is a terminal (a console on Windows), where a progress line that
// rewrites itself is wanted.
bool StandardErrorIsTerminal();

// Catches the requests to stop: SIGINT, SIGTERM and SIGHUP; on Windows Ctrl+C, Ctrl+Break and
// the console's closing, counted as SIGINT, SIGBREAK (21) and SIGHUP. A closed pipe (SIGPIPE)
// is ignored from then on, so that writing to it fails instead of ending the process; the
// programs started get the default handling of every signal back.
void CatchStopRequests();

// How many requests have arrived, and the number of the first one (0 before any).
int StopRequests();
int FirstStopSignal();

// True for the signals by which a process is ended from outside (SIGINT, SIGTERM, SIGHUP,
// SIGKILL): what a batch system's cancel or time limit sends to every process of a job at once.
// False for the ones a program raises on itself (SIGSEGV, SIGABRT, ...); never true on Windows,
// where no program is ended by a signal.
bool EndedFromOutside(int signal);

// "SIGINT" and the like for a stop request's number.
const char* StopSignalName(int signal);

// Said once the requests have been answered (the reports written): on Windows the console's
// closing waits for it, since the system ends the process as soon as its handler returns.
void StopRequestsAnswered();

// The processors this process may run on (its affinity, which taskset and batch systems set),
// at least 1.
unsigned UsableProcessors();

// The host's name, "" when it has none.
std::string HostName();

// Makes a new directory under `base`, named `prefix` and a random part, that only this user
// may enter from the first moment. Its path, or "" with `error` saying why.
std::string MakePrivateDirectory(const std::string& base, const std::string& prefix,
                                 std::string& error);

}  // namespace curves::platform
