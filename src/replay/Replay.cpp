/*
 * Runs a program over archived data sets on worker threads and judges each run by its exit and by
 * comparing its result files with the archived ones. ReplayAll makes one scratch directory, then
 * its workers draw indexes from an atomic counter and call ReplayDataSet, which copies the inputs
 * in, runs the program, compares and cleans up. Outcomes and progress are written under one mutex,
 * while the calling thread waits on a condition variable and reports progress until the last run
 * is counted.
 */
#include "replay/Replay.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "platform/DataDirectory.h"
#include "platform/Process.h"
#include "replay/FileCompare.h"
#include "replay/RealDistance.h"
#include "runtime/NumericEnvironment.h"

namespace curves::replay {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The names of the archived result files, separated by blanks; "" for none.
std::string ArchivedNames(const DataSet& set) {
  std::string names;
  for (std::size_t i = 0; i < ResultFileNames.size(); ++i) {
    if (!set.archived[i]) continue;
    if (!names.empty()) names += ' ';
    names += ResultFileNames[i];
  }
  return names;
}

// The message of a failed run. A failure report is two lines, the message on the second; any
// other output is given whole (cut), with how the program ended.
std::string FailureMessage(const platform::ProcessOutcome& run, const fs::path& output) {
  std::string text;
  {
    std::ifstream in(output, std::ios::binary);
    char buffer[1024];
    in.read(buffer, sizeof buffer);
    text.assign(buffer, static_cast<std::size_t>(in.gcount()));
  }
  std::size_t feed = text.find('\n');
  // Three signs together mark a failure report: exit status 1, the leading word and a line feed.
  // "Exception X\r\nbad input\r\n" then gives "bad input"; without a later CR LF the whole rest is
  // kept.
  if (run.exitStatus == 1 && text.rfind("Exception ", 0) == 0 && feed != std::string::npos) {
    std::string message = text.substr(feed + 1);
    std::size_t end = message.find("\r\n");
    if (end != std::string::npos) message.resize(end);
    return message;
  }
  std::string how = run.signal != 0 ? "ended by signal " + std::to_string(run.signal)
                                    : "exit status " + std::to_string(run.exitStatus);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return how;
  // Line breaks inside become blanks to keep the message on one line: exit status 3 with output
  // "a\r\nb\r\n" gives "exit status 3: a  b".
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return how + ": " + text;
}

// Removes a run's directories, whatever happened in between.
struct Cleanup {
  const RunPlace& place;
  ~Cleanup() {
    // Failures go to `ignored`, since a destructor must not throw. dataDir needs its own call
    // because it may be an absolute directory outside workDir; when it lies under workDir it is
    // already gone, which is no error.
    std::error_code ignored;
    fs::remove_all(place.workDir, ignored);
    fs::remove_all(place.dataDir, ignored);
  }
};

void Fail(Outcome& outcome, const DataSet& set, std::string message) {
  outcome.status = Status::Failed;
  outcome.message = std::move(message);
  // For a failed run this field holds the names of the archived files, not the text of a line;
  // Describe reads it that way.
  outcome.archivedLine = ArchivedNames(set);
}

}  // namespace

fs::path FixedDirectory() { return fs::path(CURVES_DATA_DIR); }

Outcome ReplayDataSet(const DataSet& set, const std::string& program, const RunPlace& place) {
  Clock::time_point start = Clock::now();
  Outcome outcome;
  // Stands before the first directory is made, so the early returns below also remove whatever was
  // created or copied by then.
  Cleanup cleanup{place};
  std::error_code error;
  fs::create_directories(place.workDir, error);
  if (!error) fs::create_directories(place.dataDir, error);
  if (error) {
    Fail(outcome, set, "cannot make " + place.dataDir.string() + ": " + error.message());
    return outcome;
  }
  if (!fs::copy_file(set.sampleFile, place.dataDir / SampleFileName, error) ||
      !fs::copy_file(set.referenceFile, place.dataDir / ReferenceFileName, error)) {
    Fail(outcome, set, "cannot copy the input files: " + error.message());
    return outcome;
  }

  const fs::path output = place.workDir / "output.txt";
  platform::ProcessOutcome run =
      platform::RunProgram(program, {}, place.workDir.string(), output.string());
  if (!run.started || !run.error.empty()) {
    Fail(outcome, set, run.error);
  } else if (run.exitStatus != 0) {
    Fail(outcome, set, FailureMessage(run, output));
  } else {
    std::string missing;
    try {
      for (std::size_t i = 0; i < ResultFileNames.size(); ++i) {
        if (!set.archived[i]) {
          if (!missing.empty()) missing += ' ';
          missing += ResultFileNames[i];
          continue;
        }
        // After the first difference no further file is compared, but the loop goes on to collect
        // the names the archive lacks.
        if (outcome.status == Status::Differs) continue;
        std::optional<FileDifference> difference =
            CompareFiles(*set.archived[i], place.dataDir / ResultFileNames[i]);
        if (!difference) continue;
        outcome.status = Status::Differs;
        outcome.file = ResultFileNames[i];
        outcome.line = difference->line;
        outcome.archivedLine = difference->first;
        outcome.newLine = difference->second;
        if (difference->first && difference->second) {
          outcome.ulps =
              UlpsAtDifference(*difference->first, *difference->second, difference->column);
        }
      }
      // A difference outranks a gap in the archive: the missing names then go into the message,
      // otherwise they become the `file` of a Missing outcome.
      if (!missing.empty()) {
        if (outcome.status == Status::Differs) {
          outcome.message = "the archive has no " + missing;
        } else {
          outcome.status = Status::Missing;
          outcome.file = missing;
        }
      }
    } catch (const std::exception& e) {
      // CompareFiles throws for a result file it cannot read, so a run that ended with status 0
      // can still fail. The reset drops fields already filled in for a difference.
      outcome = Outcome{};
      Fail(outcome, set, std::string("the run ended with status 0, but ") + e.what());
    }
  }
  outcome.seconds = SecondsSince(start);
  return outcome;
}

std::vector<Outcome> ReplayAll(const std::vector<DataSet>& sets, const ReplaySettings& settings) {
  const fs::path fixed = FixedDirectory();
  const bool shared = fixed.is_absolute();
  std::error_code error;
  // Cleanup deletes the data directory after a run, so a fixed directory that already existed
  // would be lost with its contents.
  if (shared && fs::exists(fixed, error)) {
    throw ReplayError(fixed.string() +
                      " exists: every run of this build uses that directory, so the replay "
                      "needs it to itself; move it away first");
  }

  // A scratch directory only this user can enter, under a name no one else has.
  fs::path base = fs::temp_directory_path(error);
  if (error) throw ReplayError("no directory for temporary files: " + error.message());
  fs::path scratch;
  std::random_device random;
  for (int attempt = 0; attempt < 100 && scratch.empty(); ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, "curves-replay-%08x", static_cast<unsigned>(random()));
    // True only for a directory newly made here; a name already taken gives false, and the next
    // attempt draws another.
    if (fs::create_directory(base / name, error)) scratch = base / name;
  }
  if (scratch.empty()) {
    throw ReplayError("cannot make a scratch directory in " + base.string() + ": " +
                      error.message());
  }
  fs::permissions(scratch, fs::perms::owner_all, fs::perm_options::replace, error);
  if (error) {
    fs::remove_all(scratch, error);
    throw ReplayError("cannot make " + scratch.string() + " private");
  }

  // Sized before the threads start: each worker stores at the index it drew, so results follow the
  // order of `sets`, not the order of finishing.
  std::vector<Outcome> outcomes(sets.size());
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable changed;
  Progress progress;
  progress.total = sets.size();
  Clock::time_point start = Clock::now();

  auto work = [&] {
    // The reading of real forms needs the program's arithmetic on this thread.
    InitNumericEnvironment();
    // The atomic increment hands out each index once, so no two workers run the same data set.
    for (std::size_t i = next++; i < sets.size(); i = next++) {
      RunPlace place;
      place.workDir = scratch / std::to_string(i);
      place.dataDir = shared ? fixed : place.workDir / fixed;
      Outcome outcome;
      try {
        outcome = ReplayDataSet(sets[i], settings.program, place);
      } catch (const std::exception& e) {
        // An exception leaving a thread function would end the whole process. Turned into a failed
        // outcome, it is still counted in `done`, which the waiting loop below needs to finish.
        outcome = Outcome{};
        Fail(outcome, sets[i], e.what());
      }
      std::lock_guard<std::mutex> hold(lock);
      ++progress.done;
      if (outcome.status != Status::Identical) ++progress.notIdentical;
      outcomes[i] = std::move(outcome);
      changed.notify_one();
    }
  };

  unsigned jobs = shared ? 1 : settings.jobs;
  if (jobs < 1) jobs = 1;
  // With 8 jobs and 3 data sets, 3 threads start; with no data sets, one starts and finds nothing
  // to do.
  if (jobs > sets.size()) jobs = static_cast<unsigned>(sets.size() > 0 ? sets.size() : 1);
  std::vector<std::thread> workers;
  for (unsigned j = 0; j < jobs; ++j) workers.emplace_back(work);
  {
    std::unique_lock<std::mutex> hold(lock);
    while (progress.done < progress.total) {
      changed.wait_for(hold, std::chrono::milliseconds(250));
      if (settings.progress) {
        progress.seconds = SecondsSince(start);
        // The callback gets a copy with the lock released, so a slow one does not hold up workers
        // storing their outcomes.
        Progress now = progress;
        hold.unlock();
        settings.progress(now);
        hold.lock();
      }
    }
  }
  // Joining comes before the unlocked reads below, and before the locals that the workers hold by
  // reference go away.
  for (std::thread& worker : workers) worker.join();
  if (settings.progress) {
    progress.seconds = SecondsSince(start);
    settings.progress(progress);
  }
  fs::remove_all(scratch, error);
  return outcomes;
}

}  // namespace curves::replay
