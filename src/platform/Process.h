#pragma once
// Starting another program and waiting for it to end, for the companion programs that drive
// `curves` (the program itself starts nothing).

#include <string>
#include <vector>

namespace curves::platform {

struct ProcessOutcome {
  bool started = false;  // false: it could not be started, and `error` says why
  int exitStatus = -1;   // its exit status; -1 when it did not end normally
  int signal = 0;        // the signal that ended it, if one did (never on Windows)
  std::string error;
};

// Runs `program` (a path; a bare name is looked up as the system looks up commands) with
// `arguments` in the directory `workDir`, with standard input and standard error on the null
// device and standard output into the file `outputPath` (created or replaced), and waits for it
// to end. Safe to call from several threads at once: no handle or descriptor of one call reaches
// the program of another.
ProcessOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workDir, const std::string& outputPath);

// True when standard error is a terminal (a console on Windows), where a progress line that
// rewrites itself is wanted.
bool StandardErrorIsTerminal();

}  // namespace curves::platform
