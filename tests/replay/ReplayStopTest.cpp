// curves-replay stopped: by each request to stop, a second request, a run that never ends, a
// closed standard output and SIGKILL. Every time the programs it started are gone, its scratch
// directories too, and what it had done is in a report that says it is incomplete.

#include <signal.h>

#include <chrono>
#include <set>
#include <thread>

#include "ReplayFixture.h"

namespace curves::replay::test {
namespace {

using Clock = std::chrono::steady_clock;

class ReplayStop : public ReplayProgram {
 protected:
  void SetUp() override {
    ReplayProgram::SetUp();
    // 8 + 10 x 4 data sets.
    for (int i = 0; i < 10; ++i) {
      fs::create_directories(archive_ + "/copies/" + std::to_string(i));
      fs::copy(archive_ + "/2019", archive_ + "/copies/" + std::to_string(i) + "/2019",
               fs::copy_options::recursive);
      fs::copy(archive_ + "/2020", archive_ + "/copies/" + std::to_string(i) + "/2020",
               fs::copy_options::recursive);
    }
  }

  // Starts curves-replay with `arguments` and the archive.
  std::unique_ptr<end_to_end::StartedProcess> Start(std::vector<std::string> arguments) {
    std::vector<std::string> argv = {CURVES_REPLAY_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(archive_);
    return std::make_unique<end_to_end::StartedProcess>(argv, root_,
                                                        std::vector<std::string>{"TMPDIR=" + tmp_});
  }

  // Waits until `done` holds (or 20 s have passed).
  static void WaitFor(const std::function<bool()>& done) {
    Clock::time_point start = Clock::now();
    while (!done() && Clock::now() - start < std::chrono::seconds(20)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // What every stop must leave: no program, no scratch directory, and a report marked
  // incomplete that lists each of the 48 data sets once, with `notRun` of them not run.
  void ExpectStoppedCleanly(const std::string& json, const std::string& signal, int& notRun) {
    EXPECT_EQ(ProcessesMentioning(root_), 0) << "programs left running";
    EXPECT_TRUE(fs::is_empty(tmp_)) << "scratch directories left behind";
    EXPECT_FALSE(end_to_end::PathExists(json + ".journal"));
    Json report = ParseJson(ReadFileBytes(json));
    EXPECT_FALSE(report["complete"].boolean);
    EXPECT_EQ(report["signal"].text, signal);
    EXPECT_EQ(ByPath(report).size(), 48u);
    notRun = 0;
    for (const Json& set : report["datasets"].items) notRun += set["status"].text == "not run";
    EXPECT_EQ(report["summary"]["not run"].number, notRun);
  }
};

TEST_F(ReplayStop, EachRequestToStopLeavesAnIncompleteReport) {
  const std::string slow = SlowProgram(root_, "0.05");
  const std::pair<int, const char*> signals[] = {
      {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  for (const auto& [signal, name] : signals) {
    const std::string json = root_ + "/" + name + ".json";
    const std::string xml = root_ + "/" + name + ".xml";
    auto replay = Start({"-j", "2", "--program", slow, "--report", json, "--junit", xml});
    WaitFor([&] { return LinesIn(json + ".journal") >= 4; });
    replay->Send(signal);
    end_to_end::ProcessResult run = replay->Finish();
    EXPECT_EQ(run.exitStatus, 128 + signal) << name << run.standardOutput;
    int notRun = 0;
    ExpectStoppedCleanly(json, name, notRun);
    EXPECT_GT(notRun, 0) << name;
    EXPECT_NE(run.standardOutput.find("  not run    "), std::string::npos) << run.standardOutput;
    std::string junit = ReadFileBytes(xml);
    EXPECT_EQ(Count(junit, "<skipped "), static_cast<std::size_t>(notRun)) << name;
    EXPECT_NE(junit.find("skipped=\"" + std::to_string(notRun) + "\""), std::string::npos);
  }
}

TEST_F(ReplayStop, ARequestBeforeTheFirstRunRunsNothing) {
  const std::string slow = SlowProgram(root_, "0.5");
  const std::string json = root_ + "/r.json";
  auto replay = Start({"-j", "2", "--program", slow, "--report", json});
  // The program's --version, asked before the first run.
  WaitFor([&] { return ProcessesMentioning(root_ + "/nap") > 0; });
  ASSERT_FALSE(end_to_end::PathExists(json + ".journal")) << "the runs have begun";
  replay->Send(SIGTERM);
  EXPECT_EQ(replay->Finish().exitStatus, 128 + SIGTERM);
  int notRun = 0;
  ExpectStoppedCleanly(json, "SIGTERM", notRun);
  EXPECT_EQ(notRun, 48);
  EXPECT_EQ(LinesIn(root_ + "/runs.log"), 1u) << "only the --version";
}

TEST_F(ReplayStop, ASecondRequestEndsHungRunsAtOnce) {
  const std::string hang = HangingProgram(root_);
  fs::remove_all(archive_ + "/copies");
  fs::create_directories(archive_ + "/hung");
  for (int i = 0; i < 5; ++i) {
    fs::copy(archive_ + "/2022/zero-count", archive_ + "/hung/" + std::to_string(i),
             fs::copy_options::recursive);
  }
  const std::string json = root_ + "/r.json";
  auto replay = Start({"-j", "3", "--program", hang, "--report", json});
  // Three hung runs, each a shell and two children.
  WaitFor([&] { return ProcessesMentioning(root_ + "/nap") >= 6; });
  replay->Send(SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GE(ProcessesMentioning(root_ + "/nap"), 6) << "the runs started are given a grace";
  Clock::time_point second = Clock::now();
  replay->Send(SIGTERM);
  end_to_end::ProcessResult run = replay->Finish();
  double seconds = std::chrono::duration<double>(Clock::now() - second).count();
  EXPECT_EQ(run.exitStatus, 128 + SIGTERM);
  EXPECT_LT(seconds, 2.0) << "from the second request to the exit";
  EXPECT_EQ(ProcessesMentioning(root_), 0) << "programs left running";
  EXPECT_TRUE(fs::is_empty(tmp_)) << "scratch directories left behind";
  Json report = ParseJson(ReadFileBytes(json));
  EXPECT_FALSE(report["complete"].boolean);
  std::size_t hungNotRun = 0;
  for (const auto& [path, set] : ByPath(report)) {
    bool hung = path.find("/hung/") != std::string::npos || path.find("zero-count") != std::string::npos;
    if (hung && (*set)["status"].text == "not run") ++hungNotRun;
  }
  EXPECT_EQ(hungNotRun, 6u) << "every hung data set, the three ended and the three not started";
}

// At -j 1 a second worker prepares the next data set while the program runs; once the replay
// stops, it starts no program even when the hung run's place comes free.
TEST_F(ReplayStop, NoRunStartsAfterTheStop) {
  fs::remove_all(archive_ + "/copies");
  fs::copy(archive_ + "/2019", archive_ + "/2023", fs::copy_options::recursive);
  const std::string json = root_ + "/r.json";
  auto replay = Start({"-j", "1", "--program", HangingProgram(root_), "--report", json});
  WaitFor([&] { return ProcessesMentioning(root_ + "/nap") >= 2; });  // 2022/zero-count hangs
  // The run before the hung one may still be comparing and recording when the hang begins, for
  // as long as a loaded machine makes it: count once the journal has held still for 0.5 s.
  std::size_t recorded = LinesIn(json + ".journal");
  Clock::time_point changed = Clock::now();
  WaitFor([&] {
    const std::size_t now = LinesIn(json + ".journal");
    if (now != recorded) {
      recorded = now;
      changed = Clock::now();
    }
    return Clock::now() - changed >= std::chrono::milliseconds(500);
  });
  recorded -= 1;
  replay->Send(SIGTERM);
  EXPECT_EQ(replay->Finish().exitStatus, 128 + SIGTERM);
  Json report = ParseJson(ReadFileBytes(json));
  std::size_t done = 0;
  for (const Json& set : report["datasets"].items) done += set["status"].text != "not run";
  EXPECT_EQ(done, recorded) << "a run began after the stop";
  EXPECT_EQ((*ByPath(report).at(Path("2022/zero-count")))["status"].text, "not run");
  EXPECT_EQ(ProcessesMentioning(root_), 0);
}

TEST_F(ReplayStop, AHungRunTimesOutAndTheReplayGoesOn) {
  fs::remove_all(archive_ + "/copies");
  const std::string json = root_ + "/r.json";
  Clock::time_point start = Clock::now();
  ReplayResult run = RunReplay(
      {"-j", "2", "--timeout", "1", "--program", HangingProgram(root_), "--report", json, archive_},
      root_, tmp_);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10.0);
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  EXPECT_EQ(ProcessesMentioning(root_), 0) << "the hung program or its children left running";
  EXPECT_TRUE(fs::is_empty(tmp_));
  Json report = ParseJson(ReadFileBytes(json));
  EXPECT_TRUE(report["complete"].boolean);
  const Json& hung = *ByPath(report).at(Path("2022/zero-count"));
  EXPECT_EQ(hung["status"].text, "failed");
  EXPECT_EQ(hung["message"].text, "timed out after 1 s");
  EXPECT_EQ((*ByPath(report).at(Path("2019/run-01")))["status"].text, "identical");
  EXPECT_NE(run.out.find(Path("2022/zero-count") + ": timed out after 1 s"), std::string::npos)
      << run.out;
}

// A program that fails without a failure report is named by how it ended and what it wrote;
// -j is recorded, by default the processors the replay may use.
TEST_F(ReplayStop, AFailureWithoutAReportAndTheJobsAreRecorded) {
  fs::remove_all(archive_ + "/copies");
  const std::string odd = root_ + "/odd";
  WriteFileBytes(odd, "#!/bin/sh\nprintf 'first\\nsecond\\r\\n'\nexit 3\n");
  fs::permissions(odd, fs::perms::owner_all);
  const std::string json = root_ + "/r.json";
  std::vector<std::string> argv = {"taskset", "-c", "0,1", CURVES_REPLAY_PROGRAM, "--program",
                                   odd, "--report", json, Path("2019")};
  end_to_end::RunProcess(argv, root_, {"TMPDIR=" + tmp_});
  Json report = ParseJson(ReadFileBytes(json));
  EXPECT_EQ(report["jobs"].number, 2) << "the processors taskset left it";
  EXPECT_EQ(report["datasets"].items.at(0)["message"].text, "exit status 3: first second");
  RunReplay({"-j", "5", "--report", json, Path("2019")}, root_, tmp_);
  EXPECT_EQ(ParseJson(ReadFileBytes(json))["jobs"].number, 5);
}

// A program that is gone after the first run (it removes itself): the run after it cannot start
// and its data set fails, saying so.
TEST_F(ReplayStop, ARunThatCannotStartFails) {
  const std::string gone = root_ + "/gone";
  WriteFileBytes(gone, "#!/bin/sh\n[ \"$1\" = --version ] || rm -f \"$0\"\nexec \"" +
                           std::string(CURVES_NATIVE_PROGRAM) + "\" \"$@\"\n");
  fs::permissions(gone, fs::perms::owner_all);
  const std::string json = root_ + "/r.json";
  ReplayResult run =
      RunReplay({"-j", "1", "--program", gone, "--report", json, Path("2019")}, root_, tmp_);
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  const Json report = ParseJson(ReadFileBytes(json));
  std::multiset<std::string> outcomes;
  for (const Json& set : report["datasets"].items) {
    outcomes.insert(set["status"].text + (set.Has("message") ? ": " + set["message"].text : ""));
  }
  EXPECT_EQ(outcomes, (std::multiset<std::string>{"identical", "failed: cannot start " + gone +
                                                                   ": No such file or directory"}));
  EXPECT_TRUE(fs::is_empty(tmp_));
}

TEST_F(ReplayStop, AClosedStandardOutputEndsNothing) {
  const std::string json = root_ + "/r.json";
  // The reader is gone before the table is written: the write fails, and the replay goes on.
  std::vector<std::string> argv = {
      "/bin/sh", "-c", "{ \"$@\"; echo $? > \"$0.status\"; } | exit 0", root_ + "/replay",
      CURVES_REPLAY_PROGRAM, "--report", json, archive_};
  end_to_end::RunProcess(argv, root_, {"TMPDIR=" + tmp_});
  EXPECT_EQ(ReadFileBytes(root_ + "/replay.status"), "1\n");
  Json report = ParseJson(ReadFileBytes(json));
  EXPECT_TRUE(report["complete"].boolean);
  EXPECT_EQ(report["summary"]["datasets"].number, 48);
}

// A program standing in for curves that, on the data set of 60 points (2019/run-02), runs
// `action` (shell, with the replay's PID in $replay and the nap in $nap) before curves.
std::string ProgramThatOn60(const std::string& dir, const std::string& name,
                            const std::string& action) {
  fs::copy_file("/bin/sleep", dir + "/nap", fs::copy_options::overwrite_existing);
  const std::string path = dir + "/" + name;
  WriteFileBytes(path, "#!/bin/sh\nreplay=$PPID\nnap=\"" + dir +
                           "/nap\"\nread n < NORV/VeltoOutC.txt\ncase \"$n\" in 60*) " + action +
                           ";;\nesac\nexec \"" CURVES_NATIVE_PROGRAM "\" \"$@\"\n");
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// A batch system's cancel signals every process of the job at once: a program that the signal
// ends with the replay, before or after the replay sees it, was not run; one that ends by a
// SIGTERM of its own, with no stop, failed.
TEST_F(ReplayStop, ARunEndedByTheSignalThatStopsTheReplayIsNotRun) {
  fs::remove_all(archive_ + "/copies");
  struct Case {
    const char* name;
    const char* action;
    int exitStatus;
    const char* status;
    const char* message;  // of a failed run
  };
  const Case cases[] = {
      {"replay-first", "kill -TERM $replay; kill -TERM $$", 128 + SIGTERM, "not run", nullptr},
      // The replay's signal comes 50 ms after the program has ended, from outside its group.
      {"program-first",
       "setsid sh -c \"touch ready; $nap 0.05; kill -TERM $replay\" &\n"
       "  while [ ! -e ready ]; do $nap 0.01; done; kill -TERM $$",
       128 + SIGTERM, "not run", nullptr},
      {"no-stop", "kill -TERM $$", 1, "failed", "ended by signal 15"},
      // A crash of its own is a failure, stop or not.
      {"crash-in-stop", "kill -TERM $replay; kill -SEGV $$", 128 + SIGTERM, "failed",
       "ended by signal 11"},
  };
  for (const Case& c : cases) {
    const std::string json = root_ + "/" + c.name + ".json";
    ReplayResult run = RunReplay(
        {"-j", "1", "--program", ProgramThatOn60(root_, c.name, c.action), "--report", json,
         archive_},
        root_, tmp_);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.name << run.out << run.err;
    Json report = ParseJson(ReadFileBytes(json));
    const Json& set = *ByPath(report).at(Path("2019/run-02"));
    EXPECT_EQ(set["status"].text, c.status) << c.name;
    if (c.message != nullptr) {
      EXPECT_EQ(set["message"].text, c.message) << c.name;
    }
    WaitFor([&] { return ProcessesMentioning(root_ + "/nap") == 0; });
    EXPECT_TRUE(fs::is_empty(tmp_)) << c.name;
  }
}

// A run that a signal ended says nothing of the data set's bytes: --resume runs it again, from
// the report and from --output alike.
TEST_F(ReplayStop, ResumeRunsAgainWhatASignalEnded) {
  fs::remove_all(archive_ + "/copies");
  const std::string json = root_ + "/r.json";
  const std::string out = root_ + "/out";
  const std::string crash = ProgramThatOn60(root_, "crash", "kill -SEGV $$");
  // What an earlier run left there goes too: it is no outcome of this one.
  fs::create_directories(out + "/2019/run-02");
  WriteFileBytes(out + "/2019/run-02/failure.txt", "Exception earlier\r\nan earlier run\r\n");
  ASSERT_EQ(RunReplay({"--program", crash, "--report", json, "--output", out, archive_}, root_,
                      tmp_)
                .exitStatus,
            1);
  const std::string crashed = ReadFileBytes(json);
  ASSERT_EQ((*ByPath(ParseJson(crashed)).at(Path("2019/run-02")))["message"].text,
            "ended by signal 11");
  EXPECT_FALSE(end_to_end::PathExists(out + "/2019/run-02/failure.txt"));

  const std::string fromOutput = root_ + "/from-output.json";
  RunReplay({"--resume", "--output", out, "--report", fromOutput, archive_}, root_, tmp_);
  // Only run-02 again (and the --version): the other failures are carried over.
  RunReplay({"--resume", "--program", SlowProgram(root_, "0"), "--report", json, archive_}, root_,
            tmp_);
  EXPECT_EQ(LinesIn(root_ + "/runs.log"), 2u);
  for (const std::string& report : {fromOutput, json}) {
    const Json parsed = ParseJson(ReadFileBytes(report));  // the map points into it
    auto sets = ByPath(parsed);
    EXPECT_EQ((*sets.at(Path("2019/run-02")))["status"].text, "identical") << report;
    EXPECT_EQ((*sets.at(Path("2021/spoiled")))["status"].text, "differs") << report;
  }
}

// The journal removed under the replay (with its directory, or by a cleaner of $TMPDIR): no
// report can be made from it, and the replay says so with status 2 instead of aborting.
TEST_F(ReplayStop, AJournalRemovedMeanwhileIsAnErrorNotACrash) {
  const std::string dir = root_ + "/reports";
  fs::create_directories(dir);
  const std::string json = dir + "/r.json";
  auto replay = Start({"-j", "2", "--program", SlowProgram(root_, "0.05"), "--report", json});
  WaitFor([&] { return LinesIn(json + ".journal") >= 4; });
  fs::remove_all(dir);
  end_to_end::ProcessResult run = replay->Finish();
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(ProcessesMentioning(root_), 0);
  EXPECT_TRUE(fs::is_empty(tmp_)) << "scratch directories left behind";
}

TEST_F(ReplayStop, AKillLeavesTheOldReportAndAJournalThatResumeContinues) {
  const std::string json = root_ + "/r.json";
  ASSERT_EQ(RunReplay({"--report", json, archive_}, root_, tmp_).exitStatus, 1);
  const std::string before = ReadFileBytes(json);
  const std::string slow = SlowProgram(root_, "0.05");
  auto replay = Start({"-j", "2", "--program", slow, "--report", json});
  WaitFor([&] { return LinesIn(json + ".journal") >= 6; });
  replay->Send(SIGKILL);
  replay->Finish();
  EXPECT_EQ(ReadFileBytes(json), before) << "the report of the run before was touched";
  // What a kill cannot spare: the runs of that moment end by themselves, then the scratch goes.
  WaitFor([&] { return ProcessesMentioning(root_) == 0; });
  for (const fs::directory_entry& entry : fs::directory_iterator(tmp_)) fs::remove_all(entry);

  // The journal stands in for the report: a merge knows what was done and what was not, and
  // finds in the archive, by name, each data set the journal does not hold.
  std::size_t recorded = LinesIn(json + ".journal") - 1;
  const std::string all = root_ + "/all.json";
  ReplayResult merged = RunReplay({"merge", json, "--report", all}, root_, tmp_);
  EXPECT_EQ(merged.exitStatus, 1) << merged.out << merged.err;
  EXPECT_NE(
      merged.out.find(std::to_string(48 - recorded) + " data sets not run, not named in " + json +
                      " (its run was killed: read from its journal), each listed as not run"),
      std::string::npos)
      << merged.out;
  {
    const Json whole = ParseJson(before);
    const Json parsed = ParseJson(ReadFileBytes(all));
    std::map<std::string, const Json*> sets = ByPath(parsed);
    EXPECT_EQ(sets.size(), 48u);
    EXPECT_EQ(parsed["datasets"].items.size(), 48u) << "each data set once";
    std::size_t notRun = 0;
    for (const auto& [path, set] : ByPath(whole)) {
      ASSERT_EQ(sets.count(path), 1u) << path;
      if ((*sets[path])["status"].text != "not run") continue;
      ++notRun;
      EXPECT_EQ((*sets[path])["message"].text, "not named in the report of its shard 1/1");
    }
    EXPECT_EQ(notRun, 48 - recorded);
  }

  // --resume runs only the data sets the journal does not hold.
  fs::remove(root_ + "/runs.log");
  ReplayResult resumed =
      RunReplay({"--resume", "--program", slow, "--report", json, archive_}, root_, tmp_);
  EXPECT_EQ(resumed.exitStatus, 1) << resumed.out << resumed.err;
  // One run more: the program's --version, which the report records.
  EXPECT_EQ(LinesIn(root_ + "/runs.log"), 48 - recorded + 1);
  Json report = ParseJson(ReadFileBytes(json));
  EXPECT_TRUE(report["complete"].boolean);
  EXPECT_EQ(report["summary"]["identical"].number, 44);
  EXPECT_FALSE(end_to_end::PathExists(json + ".journal"));
}

}  // namespace
}  // namespace curves::replay::test
