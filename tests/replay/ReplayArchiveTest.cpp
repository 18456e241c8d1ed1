// What curves-replay makes of archives that are not as they should be (links out of them,
// directories it cannot read, no data set at all, a report aimed into them) and of --output,
// where it writes each data set's results, and --resume, which runs only what is not there yet.

#include <unistd.h>

#include "ReplayFixture.h"

namespace curves::replay::test {
namespace {

TEST_F(ReplayProgram, LinksOutOfTheArchiveAreNotRead) {
  // Out of the archive: an archived result file; a NORV/ itself. Inside: a file moved elsewhere
  // in the archive and linked back.
  const std::string outside = root_ + "/outside";
  fs::create_directories(outside);
  WriteFileBytes(outside + "/secret.txt", "root:x:0:0:secret\r\n");
  fs::remove(Path("2019/run-01/NORV/CSTAT.txt"));
  fs::create_symlink(outside + "/secret.txt", Path("2019/run-01/NORV/CSTAT.txt"));
  fs::rename(Path("2019/run-02/NORV"), outside + "/NORV");
  fs::create_directory_symlink(outside + "/NORV", Path("2019/run-02/NORV"));
  fs::create_directories(Path("shared"));
  fs::rename(Path("2020/run-04/NORV/FD1.txt"), Path("shared/FD1.txt"));
  fs::create_symlink("../../../shared/FD1.txt", Path("2020/run-04/NORV/FD1.txt"));
  // A link back up the way: walked once at most, also when links are followed.
  fs::create_directory_symlink("..", Path("2019/run-01/up"));

  const std::string json = root_ + "/r.json";
  ReplayResult run = RunReplay({"--report", json, archive_}, root_, tmp_);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out.find("secret"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFileBytes(json).find("secret"), std::string::npos);
  Json report = ParseJson(ReadFileBytes(json));
  auto sets = ByPath(report);
  EXPECT_EQ((*sets.at(Path("2019/run-01")))["message"].text,
            "link outside the archive: NORV/CSTAT.txt");
  EXPECT_EQ((*sets.at(Path("2019/run-02")))["message"].text, "link outside the archive: NORV");
  EXPECT_EQ((*sets.at(Path("2020/run-04")))["status"].text, "identical");
  EXPECT_EQ(sets.size(), 8u);

  // --follow-links: read as they are.
  run = RunReplay({"--follow-links", "--report", json, archive_}, root_, tmp_);
  report = ParseJson(ReadFileBytes(json));
  sets = ByPath(report);
  EXPECT_EQ((*sets.at(Path("2019/run-01")))["status"].text, "differs");
  EXPECT_EQ((*sets.at(Path("2019/run-02")))["status"].text, "identical");
  EXPECT_EQ(sets.size(), 8u);
}

TEST_F(ReplayProgram, ADirectoryItCannotReadIsOneFailedDataSet) {
  fs::permissions(Path("2020/run-03"), fs::perms::none);
  fs::permissions(Path("2019/run-02/NORV"), fs::perms::none);
  const std::string json = root_ + "/r.json";
  std::vector<std::string> arguments = {CURVES_REPLAY_PROGRAM, "--report", json, archive_};
  std::vector<std::string> argv;
  if (::geteuid() == 0) {
    // Root reads any directory: the replay runs as nobody, on a tree nobody may read. Nobody
    // must reach the programs, which a checkout under a private directory does not let it.
    const std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534",
                                               "--clear-groups"};
    const std::string replay = CURVES_REPLAY_PROGRAM;
    for (const std::string& program :
         {replay, (fs::path(replay).parent_path() / "curves").string()}) {
      std::vector<std::string> check = asNobody;
      check.insert(check.end(), {"test", "-x", program});
      if (end_to_end::RunProcess(check, root_, {}).exitStatus != 0) {
        GTEST_SKIP() << "the user nobody cannot run " << program
                     << " (a directory on its way is closed to others)";
      }
    }
    for (const std::string& dir : {root_, tmp_, archive_}) {
      for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
           ++it) {
        if (it->is_directory() && it->path().filename() != "run-03" &&
            it->path().string() != Path("2019/run-02/NORV")) {
          fs::permissions(it->path(), fs::perms::all);
        } else if (it->is_regular_file()) {
          fs::permissions(it->path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::others_read);
        }
        if (it->is_directory() &&
            (it->path().filename() == "run-03" || it->path().string() == Path("2019/run-02/NORV")))
          it.disable_recursion_pending();
      }
      fs::permissions(dir, fs::perms::all);
    }
    argv = asNobody;
  }
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  end_to_end::ProcessResult run = end_to_end::RunProcess(argv, root_, {"TMPDIR=" + tmp_});
  fs::permissions(Path("2020/run-03"), fs::perms::owner_all);
  fs::permissions(Path("2019/run-02/NORV"), fs::perms::owner_all);
  EXPECT_EQ(run.exitStatus, 1) << run.standardOutput;
  Json report = ParseJson(ReadFileBytes(json));
  auto sets = ByPath(report);
  ASSERT_EQ(sets.size(), 8u) << "the other data sets replayed";
  EXPECT_EQ((*sets.at(Path("2020/run-03")))["message"].text,
            "cannot read " + Path("2020/run-03") + ": Permission denied");
  EXPECT_EQ((*sets.at(Path("2019/run-02")))["message"].text,
            "cannot read " + Path("2019/run-02/NORV") + ": Permission denied");
  EXPECT_EQ((*sets.at(Path("2019/run-01")))["status"].text, "identical");
}

TEST_F(ReplayProgram, NoDataSetOrAReportInTheArchiveStopsBeforeAnyRun) {
  const auto before = Snapshot(archive_);
  fs::create_directories(root_ + "/empty/sub");
  const std::vector<std::vector<std::string>> cases = {
      {root_ + "/empty"},
      {"--report", Path("r.json"), archive_},
      {"--junit", Path("2019/run-01/NORV/CSTAT.txt"), archive_},
      {"--output", Path("2019"), archive_},
      {"--output", root_, archive_},  // holds the archive
      {"--report", archive_ + "/../archive/2022/notes/r.json", archive_},
  };
  for (const auto& arguments : cases) {
    ReplayResult run = RunReplay(arguments, root_, tmp_);
    EXPECT_EQ(run.exitStatus, 2) << arguments[0] << " " << arguments[1];
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(arguments.size() == 1 ? "no data set under " + root_ + "/empty"
                                                  : "which is never written"),
              std::string::npos)
        << run.err;
  }
  EXPECT_EQ(Snapshot(archive_), before);
  EXPECT_TRUE(fs::is_empty(tmp_));
}

TEST_F(ReplayProgram, OutputKeepsEveryResultAndResumeRunsOnlyTheRest) {
  // Two data sets of new measurements: inputs and no results.
  for (const char* set : {"new/m-1/NORV/", "new/m-2/NORV/"}) {
    fs::create_directories(Path(set));
    for (const char* name : {"VeltoOutC.txt", "VeltoOutB.txt"}) {
      fs::copy_file(Path("2019/run-01/NORV/") + name, Path(set) + name);
    }
  }
  const auto before = Snapshot(archive_);
  const std::string out = root_ + "/out";
  const std::string slow = SlowProgram(root_, "0");
  ReplayResult run = RunReplay({"--output", out, "--program", slow, archive_}, root_, tmp_);
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("  written         2\n"), std::string::npos) << run.out;
  EXPECT_EQ(Snapshot(archive_), before);
  for (const char* name : {"CSTAT.txt", "FD1.txt", "FD2.txt", "FD3.txt"}) {
    EXPECT_EQ(ReadFileBytes(out + "/new/m-1/" + name),
              ReadFileBytes(Path("2019/run-01/NORV/") + name))
        << name;
    EXPECT_EQ(ReadFileBytes(out + "/2021/spoiled/" + name).empty(), false) << name;
  }
  EXPECT_EQ(ReadFileBytes(out + "/2022/comma/failure.txt").find("Invalid numeric input."), 
            ReadFileBytes(out + "/2022/comma/failure.txt").find('\n') + 1);
  EXPECT_FALSE(end_to_end::PathExists(out + "/2019/run-01/failure.txt"));

  // Resumed, after the results of two data sets were lost: those two run, the rest are read
  // from --output (m-2 as written), and the verdict is the same.
  fs::remove_all(out + "/new/m-1");
  fs::remove(out + "/2020/run-04/FD3.txt");
  fs::remove(root_ + "/runs.log");
  ReplayResult resumed =
      RunReplay({"--output", out, "--resume", "--program", slow, archive_}, root_, tmp_);
  EXPECT_EQ(resumed.exitStatus, 1);
  EXPECT_EQ(LinesIn(root_ + "/runs.log"), 2u + 1u) << "two runs and the program's --version";
  auto table = [](const std::string& text) { return text.substr(text.find('\n')); };
  EXPECT_EQ(table(resumed.out), table(run.out));
  EXPECT_TRUE(fs::is_empty(tmp_));
}

}  // namespace
}  // namespace curves::replay::test
