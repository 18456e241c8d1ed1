// curves-replay: replays an archive of earlier runs with this program and says, data set by
// data set, whether the result files come out byte for byte the same.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "platform/Module.h"
#include "platform/Process.h"
#include "replay/Discovery.h"
#include "replay/Replay.h"
#include "replay/ReplayCommandLine.h"
#include "replay/Reports.h"
#include "runtime/NumericEnvironment.h"

namespace fs = std::filesystem;
using namespace curves::replay;

namespace {

constexpr int ExitUsage = 2;

int UsageError(const std::string& message) {
  std::cerr << "curves-replay: " << message << '\n' << ReplayUsage;
  return ExitUsage;
}

// The program to replay with: as given (made absolute, since each run starts in a directory of
// its own), or curves beside this executable.
std::string ProgramToRun(const std::string& given) {
  if (!given.empty()) {
    fs::path path(given);
    if (!path.has_parent_path()) return given;  // a bare name: looked up as a command
    return fs::absolute(path).string();
  }
  char self[1024];
  curves::platform::ExecutablePath(self, sizeof self);
  fs::path beside = fs::path(self).parent_path() / "curves";
#if defined(_WIN32)
  beside += ".exe";
#endif
  return beside.string();
}

// Output files are opened before the replay, so that a bad name costs no run.
bool OpenOutput(const std::string& name, std::ofstream& out) {
  if (name.empty()) return true;
  out.open(name, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  curves::InitNumericEnvironment();
  ParsedCommandLine parsed =
      ParseReplayCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) return UsageError(parsed.error);
  const ReplayOptions& options = parsed.options;
  if (options.help) {
    std::cout << ReplayUsage;
    return 0;
  }
  if (options.version) {
    std::cout << "curves-replay " CURVES_VERSION "\n";
    return 0;
  }

  std::vector<DataSet> sets;
  try {
    sets = FindDataSets(options.dirs);
  } catch (const DiscoveryError& e) {
    return UsageError(e.what());
  }
  if (options.shard) {
    std::vector<DataSet> share;
    for (DataSet& set : sets) {
      if (InShard(set.relative, *options.shard)) share.push_back(std::move(set));
    }
    sets = std::move(share);
  }

  ReplaySettings settings;
  settings.program = ProgramToRun(options.program);
  std::error_code error;
  if (fs::path(settings.program).has_parent_path() && !fs::exists(settings.program, error)) {
    return UsageError("no program " + settings.program + " (--program names it)");
  }
  settings.jobs = options.jobs != 0 ? options.jobs : std::thread::hardware_concurrency();
  std::ofstream report;
  std::ofstream junit;
  if (!OpenOutput(options.report, report)) return UsageError("cannot create " + options.report);
  if (!OpenOutput(options.junit, junit)) return UsageError("cannot create " + options.junit);

  const bool terminal = curves::platform::StandardErrorIsTerminal();
  std::size_t shown = 0;
  double shownAt = -1;
  if (terminal) {
    settings.progress = [&](const Progress& p) {
      // At most a few lines a second, and the last one always.
      if (p.done < p.total && p.seconds - shownAt < 0.2) return;
      shownAt = p.seconds;
      std::string line = ProgressLine(p.done, p.total, p.notIdentical, p.seconds);
      std::string padding(line.size() < shown ? shown - line.size() : 0, ' ');
      shown = line.size();
      std::cerr << '\r' << line << padding << std::flush;
    };
  }

  auto start = std::chrono::steady_clock::now();
  std::vector<Outcome> outcomes;
  try {
    outcomes = ReplayAll(sets, settings);
  } catch (const ReplayError& e) {
    std::cerr << "curves-replay: " << e.what() << '\n';
    return ExitUsage;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (terminal && shown > 0) std::cerr << '\n';

  WriteSummary(std::cout, sets, outcomes, seconds);
  std::cout.flush();
  bool written = true;
  if (!options.report.empty()) {
    WriteJson(report, sets, outcomes);
    report.close();
    if (!report) {
      std::cerr << "curves-replay: cannot write " << options.report << '\n';
      written = false;
    }
  }
  if (!options.junit.empty()) {
    WriteJunit(junit, sets, outcomes, seconds);
    junit.close();
    if (!junit) {
      std::cerr << "curves-replay: cannot write " << options.junit << '\n';
      written = false;
    }
  }
  Counts counts = CountOutcomes(outcomes);
  if (!written) return ExitUsage;
  return counts.identical == counts.total ? 0 : 1;
}
