// One data set: its inputs copied into a scratch directory of its own, the program run there,
// the results compared with the archived ones (and kept under --output), the scratch removed.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "platform/DataDirectory.h"
#include "platform/Process.h"
#include "replay/FileCompare.h"
#include "replay/RealDistance.h"
#include "replay/Replay.h"

namespace curves::replay {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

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

bool HasArchivedResults(const DataSet& set) {
  for (const auto& archived : set.archived) {
    if (archived) return true;
  }
  return false;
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
  if (run.exitStatus == 1 && text.rfind("Exception ", 0) == 0 && feed != std::string::npos) {
    std::string message = text.substr(feed + 1);
    std::size_t end = message.find("\r\n");
    if (end != std::string::npos) message.resize(end);
    return message;
  }
  std::string how = run.signal != 0 ? EndedBySignalMessage + std::to_string(run.signal)
                                    : "exit status " + std::to_string(run.exitStatus);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return how;
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return how + ": " + text;
}

// Whether a run that `signal` ended was ended with the replay: a request to stop is pending, or
// comes within a moment (the batch system's signal reaches the program and the replay at about
// the same time, and the program may be the first to end).
bool EndedWithTheReplay(int signal, const RunSettings& settings) {
  if (!platform::EndedFromOutside(signal) || !settings.stopRequests) return false;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(200);
  while (settings.stopRequests() == 0) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Removes a run's directories, whatever happened in between.
struct Cleanup {
  const RunPlace& place;
  ~Cleanup() {
    std::error_code ignored;
    fs::remove_all(place.workDir, ignored);
    fs::remove_all(place.dataDir, ignored);
  }
};

void Fail(Outcome& outcome, const DataSet& set, std::string message) {
  outcome = Outcome{};
  outcome.status = Status::Failed;
  outcome.message = std::move(message);
  outcome.archivedLine = ArchivedNames(set);
}

// The new result files in `results` against the archived ones.
void Compare(const DataSet& set, const fs::path& results, bool writing, Outcome& outcome) {
  if (writing && !HasArchivedResults(set)) {
    outcome.status = Status::Written;
    return;
  }
  std::string missing;
  try {
    for (std::size_t i = 0; i < ResultFileNames.size(); ++i) {
      if (!set.archived[i]) {
        if (!missing.empty()) missing += ' ';
        missing += ResultFileNames[i];
        continue;
      }
      if (outcome.status == Status::Differs) continue;
      std::optional<FileDifference> difference =
          CompareFiles(*set.archived[i], results / ResultFileNames[i]);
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
    if (!missing.empty()) {
      if (outcome.status == Status::Differs) {
        outcome.message = "the archive has no " + missing;
      } else {
        outcome.status = Status::Missing;
        outcome.file = missing;
      }
    }
  } catch (const std::exception& e) {
    Fail(outcome, set, std::string("the run ended with status 0, but ") + e.what());
  }
}

// Copies `from` to `to` through a name of its own and a rename, so that `to` is either the
// whole file or absent (or as it was).
void PutFile(const fs::path& from, const fs::path& to) {
  fs::path partial = to;
  partial += ".partial";
  fs::copy_file(from, partial, fs::copy_options::overwrite_existing);
  fs::rename(partial, to);
}

// A run's results (and its failure report, which comes last and marks a failed run) kept at
// the data set's place under --output. A run that a signal ended leaves the place empty: what
// it wrote is no outcome, and --resume runs it again. Throws std::filesystem::filesystem_error.
void KeepResults(const DataSet& set, const RunPlace& place, const fs::path& outputDir,
                 const fs::path& report, bool failed, bool signalled) {
  fs::path into = outputDir / fs::path(set.relative);
  fs::create_directories(into);
  if (signalled) {
    for (const char* name : ResultFileNames) fs::remove(into / name);
    fs::remove(into / FailureReportName);
    return;
  }
  for (const char* name : ResultFileNames) {
    if (fs::exists(place.dataDir / name)) {
      PutFile(place.dataDir / name, into / name);
    } else {
      fs::remove(into / name);
    }
  }
  if (failed) {
    PutFile(report, into / FailureReportName);
  } else {
    fs::remove(into / FailureReportName);
  }
}

}  // namespace

bool EndedBySignal(const Outcome& outcome) {
  return outcome.status == Status::Failed && outcome.message.rfind(EndedBySignalMessage, 0) == 0;
}

fs::path FixedDirectory() { return fs::path(CURVES_DATA_DIR); }

Outcome ReplayDataSet(const DataSet& set, const RunSettings& settings, const RunPlace& place) {
  Clock::time_point start = Clock::now();
  Outcome outcome;
  std::error_code error;
  // Both directories must be new: one that someone else has made is never used.
  if (!fs::create_directory(place.workDir, error)) {
    Fail(outcome, set,
         "cannot make " + place.workDir.string() + ": " + (error ? error.message() : "it exists"));
    return outcome;
  }
  Cleanup cleanup{place};
  if (!fs::create_directory(place.dataDir, error)) {
    Fail(outcome, set,
         "cannot make " + place.dataDir.string() + ": " + (error ? error.message() : "it exists"));
    return outcome;
  }
  if (!fs::copy_file(set.sampleFile, place.dataDir / SampleFileName, error) ||
      !fs::copy_file(set.referenceFile, place.dataDir / ReferenceFileName, error)) {
    Fail(outcome, set, "cannot copy the input files: " + error.message());
    return outcome;
  }

  const fs::path output = place.workDir / "output.txt";
  platform::ProcessLimits limits;
  limits.timeoutSeconds = settings.timeoutSeconds;
  limits.endNow = settings.endNow;
  if (settings.slots != nullptr) settings.slots->Take();
  if (settings.noNewRun != nullptr && settings.noNewRun->load()) {
    if (settings.slots != nullptr) settings.slots->Give();
    outcome.status = Status::NotRun;
    return outcome;
  }
  platform::ProcessOutcome run =
      platform::RunProgram(settings.program, {}, place.workDir.string(), output.string(), limits);
  if (settings.slots != nullptr) settings.slots->Give();
  const bool writing = !settings.outputDir.empty();
  if (run.ended) {
    outcome.status = Status::NotRun;
    outcome.message = "ended when the replay stopped";
  } else if (run.signal != 0 && EndedWithTheReplay(run.signal, settings)) {
    outcome.status = Status::NotRun;
    outcome.message = EndedBySignalMessage + std::to_string(run.signal) + " as the replay stopped";
  } else if (run.timedOut) {
    char text[64];
    std::snprintf(text, sizeof text, "timed out after %g s", settings.timeoutSeconds);
    Fail(outcome, set, text);
  } else if (!run.started || !run.error.empty()) {
    Fail(outcome, set, run.error);
  } else if (run.exitStatus != 0) {
    Fail(outcome, set, FailureMessage(run, output));
  } else {
    Compare(set, place.dataDir, writing, outcome);
  }
  if (writing && (outcome.status != Status::NotRun) && !run.timedOut && run.started) {
    try {
      KeepResults(set, place, settings.outputDir, output, run.exitStatus != 0, run.signal != 0);
    } catch (const std::exception& e) {
      Fail(outcome, set, std::string("cannot keep the results: ") + e.what());
    }
  }
  outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return outcome;
}

std::optional<Outcome> RecordedOutcome(const DataSet& set, const fs::path& outputDir) {
  const fs::path kept = outputDir / fs::path(set.relative);
  std::error_code error;
  Outcome outcome;
  if (fs::is_regular_file(kept / FailureReportName, error)) {
    platform::ProcessOutcome failed;
    failed.exitStatus = 1;
    Fail(outcome, set, FailureMessage(failed, kept / FailureReportName));
    return outcome;
  }
  for (const char* name : ResultFileNames) {
    if (!fs::is_regular_file(kept / name, error)) return std::nullopt;
  }
  Compare(set, kept, true, outcome);
  return outcome;
}

}  // namespace curves::replay
