#pragma once
// Starting the program under test as a separate process and collecting what it leaves.

#include <sys/types.h>

#include <string>
#include <vector>

namespace curves::end_to_end {

struct ProcessResult {
  int exitStatus = -1;  // -1 when it did not end normally
  int signal = 0;       // the signal that ended it, if one did
  std::string standardOutput;
};

// How a process is started beyond its arguments and environment.
struct RunOptions {
  bool closeStandardInput = false;   // started with descriptor 0 closed
  bool closeStandardOutput = false;  // started with descriptor 1 closed; nothing is read back
  long fileSizeLimit = 0;            // bytes a file may grow to (RLIMIT_FSIZE); 0: as it is
  int timeoutSeconds = 60;           // killed after this long
};

// Runs argv[0] with its arguments in `workDir`, with `extraEnvironment` ("NAME=value") added,
// standard input from /dev/null and standard output into a file that is read back.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& workDir,
                         const std::vector<std::string>& extraEnvironment = {},
                         const RunOptions& options = {});

// RunProcess in two halves, so that several programs can run at once: Start returns at once,
// Finish waits for the program and gives what RunProcess gives.
class StartedProcess {
 public:
  StartedProcess(const std::vector<std::string>& argv, const std::string& workDir,
                 const std::vector<std::string>& extraEnvironment = {},
                 const RunOptions& options = {});
  ~StartedProcess();  // kills it if the test has not finished it
  StartedProcess(const StartedProcess&) = delete;
  StartedProcess& operator=(const StartedProcess&) = delete;
  ProcessResult Finish();
  // Sends it `signal` (it goes on running until Finish when it does not end by it).
  void Send(int signal);

 private:
  pid_t pid_ = -1;
  int timeoutSeconds_;
  std::string outputPath_;
};

// A process that runs beside the test, for example one that holds a file open. The test reads
// its standard output line by line and stops it by closing its standard input.
class BackgroundProcess {
 public:
  explicit BackgroundProcess(const std::vector<std::string>& argv);
  ~BackgroundProcess();  // stops it if the test has not
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // The next line of its standard output without the line feed; "" when its output ends or
  // no line arrives within `seconds`.
  std::string ReadLine(int seconds);
  // Closes its standard input and waits for it to end (killing it after half a minute).
  // Gives its exit status, -1 when it did not end normally.
  int Stop();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string pending_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);
// Removes a file or directory tree, clearing the immutable flag of any file in it first.
void RemoveTree(const std::string& path);
void MakeDirectory(const std::string& path);
std::string MakeTempDirectory();

// Sets or clears the filesystem's immutable flag of a file, which stops writes even by root.
// Gives "" on success, otherwise why it could not (for example, not supported here).
std::string SetImmutable(const std::string& path, bool immutable);

// Holds an exclusive advisory lock on a file (created if missing) for the life of the object.
// Without `wait` it throws when another holder has it; with `wait` it waits its turn.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(const std::string& path, bool wait = false);
  ~ExclusiveLock();
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  int fd_;
};

}  // namespace curves::end_to_end
