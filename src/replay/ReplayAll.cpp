// All the data sets of a shard, several at a time, each in a scratch directory of its own under
// one private directory; and the stop: on the first request no new run starts, the runs started
// may finish within the grace, and then (or on a second request) they are ended.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Process.h"
#include "replay/Replay.h"
#include "runtime/NumericEnvironment.h"

namespace curves::replay {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

Scratch::Scratch() {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) throw ReplayError("no directory for temporary files: " + error.message());
  std::string why;
  path_ = platform::MakePrivateDirectory(base.string(), "curves-replay-", why);
  if (path_.empty()) {
    throw ReplayError("cannot make a scratch directory in " + base.string() + ": " + why);
  }
}

Scratch::~Scratch() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

bool ReplayAll(const Archive& archive, const std::vector<FoundSet>& sets,
               const ReplaySettings& settings) {
  const fs::path fixed = FixedDirectory();
  const bool shared = fixed.is_absolute();
  std::error_code error;
  if (shared && fs::exists(fixed, error)) {
    throw ReplayError(fixed.string() +
                      " exists: every run of this build uses that directory, so the replay "
                      "needs it to itself; move it away first");
  }

  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopping{false};
  std::atomic<bool> endNow{false};
  std::mutex lock;
  std::condition_variable changed;
  Progress progress;
  progress.total = sets.size();
  std::size_t running = 0;
  Clock::time_point start = Clock::now();
  RunSettings run = settings.run;
  run.endNow = &endNow;
  run.noNewRun = &stopping;
  run.stopRequests = settings.stopRequests;

  auto one = [&](std::size_t i) {
    DataSet set;
    std::string failure;
    Outcome outcome;
    if (!ResolveDataSet(archive, sets[i], set, failure)) {
      outcome.status = Status::Failed;
      outcome.message = failure;
      outcome.archivedLine = "";
      return outcome;
    }
    if (settings.recorded) {
      if (std::optional<Outcome> known = settings.recorded(set)) return *known;
    }
    RunPlace place;
    place.workDir = settings.scratch / std::to_string(i);
    place.dataDir = shared ? fixed : place.workDir / fixed;
    return ReplayDataSet(set, run, place);
  };
  auto work = [&] {
    // Reading real forms back (the ulps of a difference) needs the program's arithmetic.
    InitNumericEnvironment();
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(lock);
        if (stopping) return;
        ++running;
      }
      std::size_t i = next++;
      Outcome outcome;
      const bool carried = i < sets.size() && settings.carried && settings.carried(i);
      if (i < sets.size() && !carried) {
        try {
          outcome = one(i);
        } catch (const std::exception& e) {
          outcome = Outcome{};
          outcome.status = Status::Failed;
          outcome.message = e.what();
        }
      }
      std::lock_guard<std::mutex> hold(lock);
      --running;
      if (i >= sets.size()) {
        changed.notify_one();
        return;
      }
      if (outcome.status != Status::NotRun) {
        ++progress.done;
        if (outcome.status != Status::Identical && outcome.status != Status::Written) {
          ++progress.notIdentical;
        }
        if (settings.record && !carried) settings.record(i, outcome);
      }
      changed.notify_one();
    }
  };

  unsigned jobs = shared ? 1 : settings.jobs;
  if (jobs < 1) jobs = 1;
  // Twice as many workers as programs: while some copy, compare and remove, -j programs still
  // run. Removing a scratch directory can wait on the disk (a file system that discards each
  // freed block before the call returns), and a worker waiting there starts no program.
  ProgramSlots slots(jobs);
  run.slots = &slots;
  if (!shared) jobs += jobs;
  if (jobs > sets.size()) jobs = static_cast<unsigned>(sets.size() > 0 ? sets.size() : 1);
  // A request that came before any run: none starts.
  double stoppedAt = 0;
  if (settings.stopRequests && settings.stopRequests() > 0) stopping = true;
  std::vector<std::thread> workers;
  for (unsigned j = 0; j < jobs; ++j) workers.emplace_back(work);
  {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      bool finished = next >= sets.size() && running == 0;
      if (finished || (stopping && running == 0)) break;
      changed.wait_for(hold, std::chrono::milliseconds(50));
      int requests = settings.stopRequests ? settings.stopRequests() : 0;
      if (requests > 0 && !stopping) {
        stopping = true;
        stoppedAt = SecondsSince(start);
      }
      if (stopping && (requests > 1 || SecondsSince(start) - stoppedAt >= settings.graceSeconds)) {
        endNow = true;
      }
      if (settings.progress && !stopping) {
        progress.seconds = SecondsSince(start);
        Progress now = progress;
        hold.unlock();
        settings.progress(now);
        hold.lock();
      }
    }
  }
  for (std::thread& worker : workers) worker.join();
  if (settings.progress) {
    progress.seconds = SecondsSince(start);
    settings.progress(progress);
  }
  return !stopping || progress.done == sets.size();
}

}  // namespace curves::replay
