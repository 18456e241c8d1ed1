// curves-replay DIR...: the steps of a replay, from the command line to the exit status.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

#include "platform/Process.h"
#include "replay/Commands.h"
#include "replay/Discovery.h"
#include "replay/Journal.h"
#include "replay/Replay.h"
#include "replay/Sha256.h"

namespace curves::replay {

namespace fs = std::filesystem;

namespace {

int UsageError(const std::string& message) {
  std::cerr << "curves-replay: " << message << '\n' << ReplayUsage;
  return ExitUsage;
}

// The program to replay with: as given (made absolute, since each run starts in a directory of
// its own), or curves beside this executable.
std::string ProgramToRun(const std::string& given, const std::string& self) {
  if (!given.empty()) {
    fs::path path(given);
    if (!path.has_parent_path()) return given;  // a bare name: looked up as a command
    return fs::absolute(path).string();
  }
  fs::path beside = fs::path(self).parent_path() / "curves";
#if defined(_WIN32)
  beside += ".exe";
#endif
  return beside.string();
}

// The file a bare name runs, as the system looks commands up; the name itself when none.
std::string CommandFile(const std::string& program) {
  if (fs::path(program).has_parent_path()) return program;
#if defined(_WIN32)
  const char separator = ';';
  const std::string file = program + ".exe";
#else
  const char separator = ':';
  const std::string& file = program;
#endif
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(separator, start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / file;
    std::error_code error;
    if (end > start && fs::is_regular_file(candidate, error)) return candidate.string();
    start = end + 1;
  }
  return program;
}

// "2026-12-31T01:02:03.456Z".
std::string NowUtc() {
  using namespace std::chrono;
  auto now = time_point_cast<milliseconds>(system_clock::now());
  auto day = floor<days>(now);
  year_month_day date{day};
  hh_mm_ss<milliseconds> time{now - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                int(time.minutes().count()), int(time.seconds().count()),
                int(time.subseconds().count()));
  return text;
}

// The program's own name for itself: the first line of what --version prints.
std::string ProgramVersion(const std::string& program, const fs::path& scratch) {
  const fs::path dir = scratch / "version";
  std::error_code error;
  fs::create_directory(dir, error);
  platform::ProcessLimits limits;
  limits.timeoutSeconds = 30;
  platform::ProcessOutcome run =
      platform::RunProgram(program, {"--version"}, dir.string(), (dir / "out").string(), limits);
  std::string line;
  if (run.exitStatus == 0) {
    std::FILE* out = std::fopen((dir / "out").string().c_str(), "rb");
    if (out != nullptr) {
      for (int c = std::fgetc(out); c != EOF && c != '\n' && c != '\r' && line.size() < 200;
           c = std::fgetc(out)) {
        line += static_cast<char>(c);
      }
      std::fclose(out);
    }
  }
  fs::remove_all(dir, error);
  return line;
}

// A report, JUnit file or output directory must not lie in the archive, which is never written;
// nor may the archive lie in the output directory.
std::string RefusedPlace(const ReplayOptions& options, const Archive& archive) {
  auto inside = [](const fs::path& path, const fs::path& root) {
    fs::path way = path.lexically_relative(root);
    return !way.empty() && *way.begin() != "..";
  };
  const std::pair<const char*, const std::string*> places[] = {
      {"--report", &options.report}, {"--junit", &options.junit}, {"--output", &options.output}};
  for (const auto& [option, given] : places) {
    if (given->empty()) continue;
    std::error_code error;
    fs::path place = fs::weakly_canonical(fs::absolute(*given), error);
    for (std::size_t i = 0; i < archive.canonical.size(); ++i) {
      const fs::path& root = archive.canonical[i];
      bool refused = inside(place, root) || place == root;
      if (given == &options.output) refused = refused || inside(root, place);
      if (refused) {
        return std::string(option) + " " + *given + " lies in the archive " + archive.dirs[i] +
               " (or holds it), which is never written";
      }
    }
  }
  return "";
}

// The outcomes that --resume carries over from the report's earlier run, by path: all but the
// data sets not run and the runs that a signal ended, which are run again.
std::map<std::string, Outcome> CarriedOutcomes(const ReplayOptions& options, std::string& error) {
  std::map<std::string, Outcome> carried;
  if (!options.resume || options.report.empty()) return carried;
  std::optional<LoadedReport> earlier = LoadReport(options.report, error);
  if (!earlier) return carried;
  for (ReportedSet& set : earlier->sets) {
    if (set.outcome.status == Status::NotRun || EndedBySignal(set.outcome)) continue;
    carried[set.path] = std::move(set.outcome);
  }
  return carried;
}

// The progress line on a terminal: at most a few a second, and the last one always.
std::function<void(const Progress&)> ProgressOnTerminal() {
  if (!platform::StandardErrorIsTerminal()) return nullptr;
  auto shown = std::make_shared<std::pair<std::size_t, double>>(0, -1.0);
  return [shown](const Progress& p) {
    if (p.done < p.total && p.seconds - shown->second < 0.2) return;
    shown->second = p.seconds;
    std::string line = ProgressLine(p.done, p.total, p.notIdentical, p.seconds);
    std::string padding(line.size() < shown->first ? shown->first - line.size() : 0, ' ');
    shown->first = line.size();
    std::cerr << '\r' << line << padding << std::flush;
  };
}

}  // namespace

int ReplayCommand(const ReplayOptions& options, const std::string& self) {
  // Caught from the start: a request that arrives before the first run (during discovery, say)
  // still gives reports marked incomplete, every data set not run, once the walk is done.
  platform::CatchStopRequests();
  // The steps before anything runs: every refusal costs no run.
  Archive archive;
  try {
    archive = OpenArchive(options.dirs, options.followLinks);
  } catch (const DiscoveryError& e) {
    return UsageError(e.what());
  }
  if (std::string refused = RefusedPlace(options, archive); !refused.empty()) {
    return UsageError(refused);
  }
  RunSettings run;
  run.program = ProgramToRun(options.program, self);
  run.timeoutSeconds = options.timeoutSeconds;
  run.outputDir = options.output.empty() ? fs::path() : fs::absolute(options.output);
  std::error_code error;
  if (fs::path(run.program).has_parent_path() && !fs::exists(run.program, error)) {
    return UsageError("no program " + run.program + " (--program names it)");
  }
  std::string loadError;
  std::map<std::string, Outcome> carried = CarriedOutcomes(options, loadError);
  if (!loadError.empty()) return UsageError("cannot resume: " + loadError);

  // Discovery: the shard's data sets, and the whole archive's count.
  Discovered found = FindDataSets(archive, options.shard);
  if (found.archiveCount == 0) {
    std::string dirs;
    for (const std::string& dir : options.dirs) dirs += " " + dir;
    std::cerr << "curves-replay: no data set under" << dirs << '\n';
    return ExitUsage;
  }

  std::unique_ptr<Scratch> scratch;
  ReportInfo info;
  try {
    scratch = std::make_unique<Scratch>();
  } catch (const ReplayError& e) {
    std::cerr << "curves-replay: " << e.what() << '\n';
    return ExitUsage;
  }
  info.start = NowUtc();
  for (const fs::path& root : archive.canonical) info.roots.push_back(root.string());
  info.dirs = archive.dirs;
  info.followLinks = archive.followLinks;
  info.archive = FingerprintText(found.fingerprint);
  info.programPath = run.program;
  info.programVersion = ProgramVersion(run.program, scratch->Path());
  info.programSha256 = FileSha256(CommandFile(run.program));
  info.shard = options.shard.value_or(Shard{});
  info.archiveDatasets = found.archiveCount;
  info.shardDatasets = found.sets.size();
  info.host = platform::HostName();
  info.jobs = options.jobs != 0 ? options.jobs : platform::UsableProcessors();

  // The journal: beside the report, so that a kill leaves it; else in the scratch directory.
  const std::string journalPath = options.report.empty()
                                      ? (scratch->Path() / "journal").string()
                                      : JournalPath(options.report);
  std::unique_ptr<Journal> journal;
  try {
    journal = std::make_unique<Journal>(journalPath, info, found.sets.size());
    if (!options.junit.empty()) {
      std::string probe = WriteAtomically(options.junit + ".probe", [](std::ostream&) {});
      if (!probe.empty()) throw std::runtime_error("cannot create " + options.junit);
      fs::remove(options.junit + ".probe", error);
    }
  } catch (const std::exception& e) {
    std::cerr << "curves-replay: " << e.what() << '\n' << ReplayUsage;
    return ExitUsage;
  }
  std::vector<bool> isCarried(found.sets.size(), false);
  for (std::size_t i = 0; i < found.sets.size() && !carried.empty(); ++i) {
    std::string path = DataSetPath(archive, found.sets[i]);
    auto known = carried.find(path);
    if (known == carried.end()) continue;
    journal->Record(i, ReportedSet{path, known->second});
    isCarried[i] = true;
  }
  carried.clear();
  journal->Begin();

  ReplaySettings settings;
  settings.run = run;
  settings.jobs = info.jobs;
  settings.scratch = scratch->Path();
  settings.stopRequests = platform::StopRequests;
  settings.progress = ProgressOnTerminal();
  bool recordFailed = false;
  settings.record = [&](std::size_t index, const Outcome& outcome) {
    if (!journal->Record(index, ReportedSet{DataSetPath(archive, found.sets[index]), outcome})) {
      recordFailed = true;
    }
  };
  settings.carried = [&](std::size_t index) { return static_cast<bool>(isCarried[index]); };
  if (options.resume && !run.outputDir.empty()) {
    settings.recorded = [&](const DataSet& set) { return RecordedOutcome(set, run.outputDir); };
  }
  auto start = std::chrono::steady_clock::now();
  bool complete = false;
  try {
    complete = ReplayAll(archive, found.sets, settings);
  } catch (const ReplayError& e) {
    std::cerr << "curves-replay: " << e.what() << '\n';
    journal->Remove();
    return ExitUsage;
  }
  info.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  info.end = NowUtc();
  info.complete = complete;
  const int signal = complete ? 0 : platform::FirstStopSignal();
  if (!complete) info.signal = platform::StopSignalName(signal);
  if (settings.progress) std::cerr << '\n';

  // The reports, from the journal: the table (a closed standard output ends nothing), then
  // the files, each put in place whole.
  ReportedSets sets = journal->InOrder(
      [&](std::size_t index) { return DataSetPath(archive, found.sets[index]); });
  Counts counts;
  bool written = false;
  try {
    WriteSummary(std::cout, sets, info.seconds);
    std::cout.flush();
    counts = CountOutcomes(sets);
    written = WriteReports(options, sets, info, 0) && !recordFailed;
  } catch (const std::exception& e) {
    // The journal cannot be read back (removed with its directory meanwhile, or by a cleaner
    // of the temporary directory): there is nothing left to report from.
    std::cerr << "curves-replay: " << e.what() << '\n';
  }
  if (recordFailed) std::cerr << "curves-replay: cannot write " << journal->Path() << '\n';
  if (written) journal->Remove();
  scratch.reset();
  platform::StopRequestsAnswered();
  if (!complete) return 128 + signal;
  if (!written) return ExitUsage;
  return counts.Of(Status::Identical) + counts.Of(Status::Written) == counts.total ? 0 : 1;
}

}  // namespace curves::replay
