#pragma once
// Replaying data sets: each one's input files are copied into a scratch directory of its own,
// the program runs there as a user runs it, and the result files it writes are compared with
// the archived ones. The archive itself is only read.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "replay/DataSet.h"
#include "replay/Discovery.h"

namespace curves::replay {

// Where one run happens: its working directory, and the fixed directory its program reads and
// writes (NORV/ under the working directory, or a fixed absolute directory that a build names).
struct RunPlace {
  std::filesystem::path workDir;
  std::filesystem::path dataDir;
};

// The name under --output of a failing run's failure report (its standard output).
inline constexpr char FailureReportName[] = "failure.txt";

struct RunSettings {
  std::string program;
  double timeoutSeconds = 300;  // for each run; 0: none
  // Not empty: each data set's new result files (and failure report) go to its relative path
  // under here, and a data set without archived results is "written".
  std::filesystem::path outputDir;
  // Set while a program runs: it is ended, and its data set is "not run".
  const std::atomic<bool>* endNow = nullptr;
  // Held while the program runs, so that the copying and comparing around the runs of some data
  // sets overlaps the runs of others, and -j programs run at once all the time.
  class ProgramSlots* slots = nullptr;
  // Set once the replay stops: a program not yet started is not started.
  const std::atomic<bool>* noNewRun = nullptr;
  // The requests to stop that have arrived. A program that a stop signal ends while one is
  // pending, or just before one arrives (a batch system signals the job's every process at
  // once), was ended with the replay: its data set is "not run", not "failed".
  std::function<int()> stopRequests;
};

// The beginning of the message of a run that a signal ended. Such an outcome says nothing of
// the data set's bytes, so --resume runs the data set again.
inline constexpr char EndedBySignalMessage[] = "ended by signal ";
bool EndedBySignal(const Outcome& outcome);

// At most a fixed number of programs at once.
class ProgramSlots {
 public:
  explicit ProgramSlots(unsigned count) : free_(count) {}
  void Take() {
    std::unique_lock<std::mutex> hold(lock_);
    freed_.wait(hold, [&] { return free_ > 0; });
    --free_;
  }
  void Give() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      ++free_;
    }
    freed_.notify_one();
  }

 private:
  std::mutex lock_;
  std::condition_variable freed_;
  unsigned free_;
};

// Runs the program on one data set at `place` (directories that must not exist yet), compares,
// and removes what the run left there.
Outcome ReplayDataSet(const DataSet& set, const RunSettings& settings, const RunPlace& place);

// The outcome that --output already holds for a data set (its failure report, or all four
// result files, compared with the archived ones); nothing when it holds none.
std::optional<Outcome> RecordedOutcome(const DataSet& set, const std::filesystem::path& outputDir);

struct Progress {
  std::size_t done = 0;
  std::size_t total = 0;
  std::size_t notIdentical = 0;
  double seconds = 0;
};

struct ReplaySettings {
  RunSettings run;
  unsigned jobs = 1;
  // The requests to stop that have arrived. With the first no new run starts; the runs started
  // are ended when `graceSeconds` have passed, or at the second.
  std::function<int()> stopRequests;
  double graceSeconds = 3;
  // Called on the calling thread now and then while the data sets run, and once at the end.
  std::function<void(const Progress&)> progress;
  // Called under a lock as each data set ends, with its place in the list given; the data set
  // is resolved first, and may not be run when it fails to resolve or `recorded` gives an
  // outcome for it already.
  std::function<void(std::size_t index, const Outcome&)> record;
  std::function<std::optional<Outcome>(const DataSet&)> recorded;
  // Data sets recorded before the replay (carried over by --resume): passed over.
  std::function<bool(std::size_t index)> carried;
  // The private directory under which each run gets its scratch directory.
  std::filesystem::path scratch;
};

// A directory that only this user may enter from its first moment, under $TMPDIR (or the
// system's temporary directory), removed with everything in it at the end. Throws ReplayError.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Something that stops the whole replay before it starts (no scratch directory, a fixed
// directory that is in use).
class ReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The fixed directory of the program, as this build names it; relative to the working directory
// for the builds that use NORV/ there.
std::filesystem::path FixedDirectory();

// Replays every data set, `settings.jobs` at a time (one at a time where the fixed directory is
// absolute, since every run then uses that one directory), recording each outcome as it comes.
// True when it ran them all; false when a request to stop ended it first (the data sets never
// recorded were not run). Every scratch directory is gone when it returns. Throws ReplayError.
bool ReplayAll(const Archive& archive, const std::vector<FoundSet>& sets,
               const ReplaySettings& settings);

}  // namespace curves::replay
