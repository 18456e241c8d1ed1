// curves-replay.exe under Wine stopped as a Windows console stops it, a hung run timed out, and
// the replay killed: the console's event reaches the replay, no run starts after it, the run
// under way finishes or is ended with its job object (the program and what it started), the
// scratch directories and C:\NORV\ are gone, and the reports say the replay is incomplete and
// what was not run; a kill of the replay ends its runs through their job objects too.
// The program replayed is stand_in.exe (tests/wine/), which runs curves.exe after a pause or,
// for a data set without points, hangs with a child; console_event.exe makes a console, runs
// the replay on it and sends it the event when the test asks.

#include <signal.h>

#include <chrono>
#include <thread>

#include "WineFixture.h"

namespace curves::replay::test {
namespace {

using Clock = std::chrono::steady_clock;

class ReplayWineStop : public WineReplay {
 protected:
  void SetUp() override {
    WineReplay::SetUp();
    if (IsSkipped()) return;
    const std::string helpers = std::string(CURVES_WINDOWS_BUILD) + "/tests/wine/";
    // A copy of its own, so that its processes are told from every other test's (by the name of
    // the test's directory, which their command lines hold with / or \), in a directory with a
    // blank, which the command line must quote.
    mark_ = fs::path(root_).filename().string();
    fs::create_directories(root_ + "/stand in");
    standIn_ = root_ + "/stand in/stand_in.exe";
    fs::copy_file(helpers + "stand_in.exe", standIn_);
    consoleEvent_ = helpers + "console_event.exe";
    trigger_ = root_ + "/trigger";
    runs_ = root_ + "/runs.log";
    grid_ = ReferenceFile(4);
    scratchBefore_ = Scratch();
  }
  void TearDown() override {
    // A case that fails may leave the replay and its programs running: under Wine they outlive
    // the console_event.exe that the test started and ends.
    if (!root_.empty()) {
      for (int id : ProcessIdsMentioning(mark_)) ::kill(id, SIGKILL);
      for (const std::string& left : Scratch()) {
        if (scratchBefore_.count(left) == 0) RemoveTree(left);
      }
    }
    WineReplay::TearDown();
  }

  void AddSets(int count) {
    for (int i = 1; i <= count; ++i) {
      MakeDataSet(archive_ + "/set-" + std::to_string(i), SampleFile(20 + i, 30), grid_,
                  Layout::UnderNorv);
    }
  }
  // The runs begun, and the children that hung runs started, from stand_in.exe's log.
  std::size_t Runs() const { return Logged("run\n"); }
  std::size_t Waiting() const { return Logged("wait\n"); }
  std::size_t Logged(const std::string& line) const {
    return end_to_end::PathExists(runs_) ? Count(ReadFileBytes(runs_), line) : 0;
  }

  // Sorted first, so that it is the first run.
  void AddHungSet() { MakeDataSet(archive_ + "/0-hung", "0\r\n", grid_, Layout::UnderNorv); }

  std::vector<std::string> Environment(int pauseMilliseconds) const {
    std::vector<std::string> environment = wine_.environment;
    environment.push_back("CURVES_STAND_IN_LOG=Z:" + runs_);
    environment.push_back("CURVES_STAND_IN_PAUSE=" + std::to_string(pauseMilliseconds));
    environment.push_back("CURVES_STAND_IN_PROGRAM=Z:" + std::string(CURVES_WINDOWS_BUILD) +
                          "/src/curves.exe");
    return environment;
  }

  // The replay on a console of console_event.exe's, which sends `event` on each Trigger().
  std::unique_ptr<end_to_end::StartedProcess> Start(const std::string& event,
                                                    std::vector<std::string> arguments,
                                                    int pauseMilliseconds) {
    arguments.insert(arguments.begin(),
                     {"--program", "Z:" + standIn_, "--report", "Z:" + root_ + "/r.json", "--junit",
                      "Z:" + root_ + "/j.xml"});
    arguments.push_back("Z:" + archive_);
    return std::make_unique<end_to_end::StartedProcess>(
        ReplayCommand(arguments, {consoleEvent_, event, "Z:" + trigger_}), root_,
        Environment(pauseMilliseconds), end_to_end::RunOptions{.timeoutSeconds = 300});
  }

  // Asks console_event.exe for one event and waits until it has sent it.
  void Trigger() {
    WriteFileBytes(trigger_, "");
    WaitFor([&] { return !end_to_end::PathExists(trigger_); });
  }

  // Waits until `done` holds, a minute at most (the first Wine program of a run may wait for
  // the Wine server).
  static void WaitFor(const std::function<bool()>& done) {
    Clock::time_point start = Clock::now();
    while (!done() && Clock::now() - start < std::chrono::seconds(60)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Runs of this test's stand_in.exe, and what they started, under way: by the name Wine gives
  // the process (the replay's own command line names the program too; an ended one waiting to
  // be reaped has no command line).
  int StandInsRunning() const {
    int running = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
      const std::string pid = entry.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      try {
        if (ReadFileBytes(entry.path().string() + "/comm") != "stand_in.exe\n") continue;
        running +=
            ReadFileBytes(entry.path().string() + "/cmdline").find(mark_) != std::string::npos;
      } catch (const std::exception&) {
        // ended meanwhile
      }
    }
    return running;
  }

  // The replay's scratch directories in the prefix's temporary directories.
  std::set<std::string> Scratch() const {
    std::set<std::string> found;
    for (const auto& user : fs::directory_iterator(wine_.winePrefix + "/drive_c/users")) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(user.path() / "Temp", error)) {
        if (entry.path().filename().string().rfind("curves-replay-", 0) == 0) {
          found.insert(entry.path().string());
        }
      }
    }
    return found;
  }
  // Those that this case's replays left.
  std::size_t ScratchLeft() const {
    std::size_t left = 0;
    for (const std::string& path : Scratch()) left += scratchBefore_.count(path) == 0;
    return left;
  }

  // What every stop leaves: no program, no scratch directory, no C:\NORV\, and reports marked
  // incomplete that list each of the `sets` data sets once. The data sets not run, by path.
  std::set<std::string> ExpectStoppedCleanly(const std::string& signal, std::size_t sets) {
    EXPECT_EQ(StandInsRunning(), 0) << "programs left running";
    EXPECT_EQ(ScratchLeft(), 0u) << "scratch directories left behind";
    EXPECT_FALSE(end_to_end::PathExists(wine_.dataDir)) << "C:\\NORV\\ left behind";
    EXPECT_FALSE(end_to_end::PathExists(root_ + "/r.json.journal"));
    Json report = ParseJson(ReadFileBytes(root_ + "/r.json"));
    EXPECT_FALSE(report["complete"].boolean);
    EXPECT_EQ(report["signal"].text, signal);
    EXPECT_EQ(ByPath(report).size(), sets);
    std::set<std::string> notRun;
    for (const Json& set : report["datasets"].items) {
      if (set["status"].text == "not run") notRun.insert(set["path"].text);
    }
    EXPECT_EQ(report["summary"]["not run"].number, static_cast<double>(notRun.size()));
    const std::string junit = ReadFileBytes(root_ + "/j.xml");
    EXPECT_EQ(Count(junit, "<skipped "), notRun.size());
    return notRun;
  }

  // Eight data sets stopped by `event` after two runs have begun: the replay's exit status and
  // the name of the stop in its report.
  void StopBy(const std::string& event, int exitStatus, const std::string& signal) {
    AddSets(8);
    auto replay = Start(event, {}, 300);
    WaitFor([&] { return Runs() >= 2; });
    Trigger();
    end_to_end::ProcessResult run = replay->Finish();
    if (run.exitStatus == 77 &&
        run.standardOutput.find("console_event: cannot send") != std::string::npos) {
      GTEST_SKIP() << "Wine cannot send the event: " << run.standardOutput;
    }
    EXPECT_EQ(run.exitStatus, exitStatus) << run.standardOutput;
    std::set<std::string> notRun = ExpectStoppedCleanly(signal, 8);
    EXPECT_GT(notRun.size(), 0u);
    EXPECT_EQ(Runs(), 8 - notRun.size()) << "a run began after the stop, or one was lost";
    EXPECT_NE(run.standardOutput.find("  not run    "), std::string::npos) << run.standardOutput;
  }

  // The stand-in's path as a Windows program writes it.
  std::string WindowsPath(std::string path) const {
    for (char& c : path) c = c == '/' ? '\\' : c;
    return "Z:" + path;
  }

  std::string mark_, standIn_, consoleEvent_, trigger_, runs_, grid_;
  std::set<std::string> scratchBefore_;
};

TEST_F(ReplayWineStop, CtrlCStopsTheReplayCleanly) { StopBy("ctrl-c", 128 + 2, "SIGINT"); }

// Counted as the C runtime numbers it.
TEST_F(ReplayWineStop, CtrlBreakStopsTheReplayCleanly) {
  StopBy("ctrl-break", 128 + 21, "SIGBREAK");
}

TEST_F(ReplayWineStop, ASecondCtrlCEndsAHungRunWithWhatItStarted) {
  AddHungSet();
  AddSets(2);
  auto replay = Start("ctrl-c", {}, 0);
  // The hung run and the child it started.
  WaitFor([&] { return Waiting() == 1; });
  ASSERT_EQ(StandInsRunning(), 2);
  Trigger();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GE(StandInsRunning(), 2) << "the run started is given a grace";
  Clock::time_point second = Clock::now();
  Trigger();
  end_to_end::ProcessResult run = replay->Finish();
  const double seconds = std::chrono::duration<double>(Clock::now() - second).count();
  EXPECT_EQ(run.exitStatus, 128 + 2) << run.standardOutput;
  EXPECT_LT(seconds, 2.0) << "from the second request to the exit (the grace is 3 s)";
  std::set<std::string> notRun = ExpectStoppedCleanly("SIGINT", 3);
  EXPECT_EQ(notRun.size(), 3u) << "the hung run ended, and the two after it not started";
  EXPECT_EQ(Runs(), 1u);
}

TEST_F(ReplayWineStop, AHungRunTimesOutThroughItsJob) {
  AddHungSet();
  AddSets(1);
  end_to_end::ProcessResult run =
      end_to_end::RunProcess(ReplayCommand({"--timeout", "2", "--program", WindowsPath(standIn_),
                                            "--report", "Z:" + root_ + "/r.json", "Z:" + archive_}),
                             root_, Environment(0), {.timeoutSeconds = 300});
  EXPECT_EQ(run.exitStatus, 1) << run.standardOutput;
  EXPECT_EQ(StandInsRunning(), 0) << "the hung program or its child left running";
  EXPECT_EQ(ScratchLeft(), 0u);
  EXPECT_FALSE(end_to_end::PathExists(wine_.dataDir)) << "C:\\NORV\\ left behind";
  Json report = ParseJson(ReadFileBytes(root_ + "/r.json"));
  EXPECT_TRUE(report["complete"].boolean);
  std::map<std::string, std::string> status;
  for (const Json& set : report["datasets"].items) {
    const std::string path = set["path"].text;
    const std::string message = set.Has("message") ? set["message"].text : "";
    status[path.substr(path.rfind('\\') + 1)] = set["status"].text + " " + message;
  }
  EXPECT_EQ(status, (std::map<std::string, std::string>{{"0-hung", "failed timed out after 2 s"},
                                                        {"set-1", "identical "}}));
}

// On Windows even a kill of the replay ends its runs with what they started: the system closes
// the replay's handle of each run's job object, and the closing ends the job.
TEST_F(ReplayWineStop, AKillOfTheReplayEndsItsRunsWithWhatTheyStarted) {
  AddHungSet();
  end_to_end::StartedProcess replay(ReplayCommand({"--program", "Z:" + standIn_, "Z:" + archive_}),
                                    root_, Environment(0),
                                    end_to_end::RunOptions{.timeoutSeconds = 300});
  WaitFor([&] { return Waiting() == 1; });
  ASSERT_EQ(StandInsRunning(), 2);
  replay.Send(SIGKILL);
  ASSERT_EQ(replay.Finish().signal, SIGKILL) << "the kill did not reach curves-replay.exe";
  WaitFor([&] { return StandInsRunning() == 0; });
  EXPECT_EQ(StandInsRunning(), 0) << "the hung run or its child outlived the replay";
}

TEST_F(ReplayWineStop, ClosingTheConsoleStopsTheReplayCleanly) {
  GTEST_SKIP() << "Wine 8.0 has no way to close a console from outside, so the closing's event "
                  "(counted as SIGHUP, exit status 129) is not tried here";
}

}  // namespace
}  // namespace curves::replay::test
