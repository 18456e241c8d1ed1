#pragma once
// Replaying data sets: each one's input files are copied into a scratch directory of its own,
// the program runs there as a user runs it, and the result files it writes are compared with
// the archived ones. The archive itself is only read.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "replay/DataSet.h"

namespace curves::replay {

// Where one run happens: its working directory, and the fixed directory its program reads and
// writes (NORV/ under the working directory, or a fixed absolute directory that a build names).
struct RunPlace {
  std::filesystem::path workDir;
  std::filesystem::path dataDir;
};

// Runs `program` on one data set at `place`, compares, and removes what the run left there.
Outcome ReplayDataSet(const DataSet& set, const std::string& program, const RunPlace& place);

struct Progress {
  std::size_t done = 0;
  std::size_t total = 0;
  std::size_t notIdentical = 0;
  double seconds = 0;
};

struct ReplaySettings {
  std::string program;
  unsigned jobs = 1;
  // Called on the calling thread now and then while the data sets run, and once at the end.
  std::function<void(const Progress&)> progress;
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
// absolute, since every run then uses that one directory), and gives their outcomes in the order
// of `sets`. Throws ReplayError.
std::vector<Outcome> ReplayAll(const std::vector<DataSet>& sets, const ReplaySettings& settings);

}  // namespace curves::replay
