// curves-replay run as a user runs it, on archives the tests make with curves: every status, the
// JSON and JUnit reports, shards, usage errors, an archive left as it was, and the Windows build
// under Wine.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "ReplayFixture.h"
#include "Target.h"
#include "WineFixture.h"

namespace curves::replay::test {
namespace {

// One run over the eight data sets of the fixture meets four outcomes: 4 identical, 1 differing, 1
// missing and 2 failed. The JSON report, the table and the JUnit report of that run are then
// checked against the same counts, so a change to the data sets means changing all three groups of
// numbers.
TEST_F(ReplayProgram, ReportsEveryStatusAndLeavesTheArchive) {
  const auto before = Snapshot(archive_);
  const std::string json = root_ + "/r.json";
  const std::string xml = root_ + "/j.xml";
  ReplayResult run =
      RunReplay({"-j", "3", "--report", json, "--junit", xml, archive_}, root_, tmp_);
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  EXPECT_EQ(run.err, "") << "no progress line when standard error is not a terminal";
  // The reports go to root_ and the scratch directories to tmp_, so a difference here can only
  // come from the replay writing into the archive itself.
  EXPECT_EQ(Snapshot(archive_), before);
  EXPECT_TRUE(fs::is_empty(tmp_)) << "scratch directories left behind";

  Json report = ParseJson(ReadFileBytes(json));
  // The map's values point into report, which therefore has to outlive sets and stay unchanged
  // while it is used.
  auto sets = ByPath(report);
  ASSERT_EQ(sets.size(), 8u) << ReadFileBytes(json);
  for (const char* good : {"2019/run-01", "2019/run-02", "2020/run-03", "2020/run-04"}) {
    // This has to stop the test before the lookups below: operator[] would add a null pointer for
    // a path that is absent, and the next line dereferences it.
    ASSERT_TRUE(sets.count(Path(good))) << good;
    EXPECT_EQ((*sets[Path(good)])["status"].text, "identical") << good;
    EXPECT_EQ(sets[Path(good)]->fields.size(), 2u) << good << ": only path and status apply";
  }
  const Json& spoiled = *sets.at(Path("2021/spoiled"));
  EXPECT_EQ(spoiled["status"].text, "differs");
  EXPECT_EQ(spoiled["file"].text, "FD1.txt");
  EXPECT_EQ(spoiled["line"].number, 5);
  EXPECT_EQ(spoiled["archived"].text, spoiled_line_);
  EXPECT_EQ(spoiled["new"].text, good_line_);
  // Read independently, with the C library's correctly rounded reading; the program's reading
  // rounds twice, which can move a value by one place.
  double a = std::strtod(spoiled_line_.substr(24).c_str(), nullptr);
  double b = std::strtod(good_line_.substr(24).c_str(), nullptr);
  // The distance is counted in steps between neighbouring doubles. For a magnitude from 1 up to 2
  // a step is 2^-52, so values 2^-51 apart are 2 places apart. The absolute value makes nextafter
  // step away from zero for negative numbers too.
  double places = std::abs(a - b) / (std::nextafter(std::abs(a), 1e300) - std::abs(a));
  // The tolerance accepts a count that is one place off but not two: for 5 places, 4 and 6 pass
  // and 7 does not.
  EXPECT_NEAR(spoiled["ulps"].number, places, 1.5);
  EXPECT_GT(spoiled["ulps"].number, 0);

  const Json& noStat = *sets.at(Path("2021/no-stat"));
  EXPECT_EQ(noStat["status"].text, "missing");
  EXPECT_EQ(noStat["file"].text, "CSTAT.txt");
  const Json& zero = *sets.at(Path("2022/zero-count"));
  EXPECT_EQ(zero["status"].text, "failed");
  EXPECT_EQ(zero["message"].text, "Invalid floating point operation.");
  // For a failed data set this field names the result files that the archive holds, not a line of
  // text. There are none here and four for 2022/comma, which the JUnit message repeats in
  // brackets.
  EXPECT_EQ(zero["archived"].text, "");
  const Json& comma = *sets.at(Path("2022/comma"));
  EXPECT_EQ(comma["status"].text, "failed");
  EXPECT_EQ(comma["message"].text, "Invalid numeric input.");
  EXPECT_EQ(comma["archived"].text, "CSTAT.txt FD1.txt FD2.txt FD3.txt");

  const Json& summary = report["summary"];
  EXPECT_EQ(summary["datasets"].number, 8);
  EXPECT_EQ(summary["identical"].number, 4);
  EXPECT_EQ(summary["differs"].number, 1);
  EXPECT_EQ(summary["missing"].number, 1);
  EXPECT_EQ(summary["failed"].number, 2);

  // The table: the counts, then one line for each data set that is not identical.
  EXPECT_NE(run.out.find("  identical       4\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("differs   " + Path("2021/spoiled") + ": FD1.txt line 5: archived \"" +
                         spoiled_line_ + "\", new \"" + good_line_ + "\""),
            std::string::npos)
      << run.out;
  // Five lines for the part with the counts, then one each for spoiled, no-stat, zero-count and
  // comma. A message that broke over two lines would raise the total.
  EXPECT_EQ(Count(run.out, "\n"), 5u + 4u) << run.out;

  std::string junit = ReadFileBytes(xml);
  EXPECT_EQ(Count(junit, "<testcase "), 8u);
  // In JUnit terms each status other than identical is a failure: 1 differs + 1 missing + 2 failed
  // = 4.
  EXPECT_EQ(Count(junit, "<failure "), 4u);
  EXPECT_NE(junit.find("<testsuite name=\"curves-replay\" tests=\"8\" failures=\"4\""),
            std::string::npos)
      << junit;
  EXPECT_NE(junit.find("<failure type=\"failed\" message=\"Invalid numeric input. (the archive "
                       "holds CSTAT.txt FD1.txt FD2.txt FD3.txt)\">"),
            std::string::npos)
      << junit;
}

TEST_F(ReplayProgram, IdenticalDirsExitZero) {
  ReplayResult run = RunReplay({Path("2019"), Path("2020")}, root_, tmp_);
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("curves-replay: 4 data sets"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  identical       4\n"), std::string::npos) << run.out;
}

TEST_F(ReplayProgram, ShardsCoverEveryDataSetOnceWhereverTheArchiveLies) {
  // A multiset keeps repeats. A data set taken by two shards gives 9 entries here but still 8
  // distinct paths, while one taken by none leaves 7 distinct paths, so the two checks after the
  // loop need each other.
  std::multiset<std::string> taken;
  std::set<std::string> firstShard;
  for (int k = 1; k <= 3; ++k) {
    const std::string json = root_ + "/shard" + std::to_string(k) + ".json";
    ReplayResult run =
        RunReplay({"--shard", std::to_string(k) + "/3", "--report", json, archive_}, root_, tmp_);
    // Whether a shard gets a data set that is not identical depends on the split, so both statuses
    // are fine; 2 would mean that the replay refused to run.
    ASSERT_TRUE(run.exitStatus == 0 || run.exitStatus == 1) << run.err;
    // Only the keys are read. The values point into a parsed report that is a temporary, so using
    // set would first need that report held in a variable.
    for (const auto& [path, set] : ByPath(ParseJson(ReadFileBytes(json)))) {
      taken.insert(path);
      // Cutting off the archive's path and the slash leaves a name such as 2019/run-01, which can
      // be compared after the archive has moved.
      if (k == 1) firstShard.insert(path.substr(archive_.size() + 1));
    }
  }
  // A name is taken only if the snapshot of the archive holds it, so the shards are compared with
  // what is on disk and not just with this list.
  std::set<std::string> all;
  for (const auto& [path, bytes] : Snapshot(archive_)) {
    (void)bytes;
    for (const char* set : {"2019/run-01", "2019/run-02", "2020/run-03", "2020/run-04",
                            "2021/spoiled", "2021/no-stat", "2022/zero-count", "2022/comma"}) {
      if (path == set) all.insert(Path(set));
    }
  }
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(std::set<std::string>(taken.begin(), taken.end()), all);
  EXPECT_EQ(taken.size(), 8u) << "a data set in two shards";

  // The same archive elsewhere, as another machine mounts it: the same share.
  const std::string moved = root_ + "/elsewhere";
  // The rename changes nothing but the leading part of each path. A split that depended on the
  // full path could give shard 1 other data sets.
  fs::rename(archive_, moved);
  const std::string json = root_ + "/moved.json";
  RunReplay({"--shard", "1/3", "--report", json, moved}, root_, tmp_);
  std::set<std::string> again;
  for (const auto& [path, set] : ByPath(ParseJson(ReadFileBytes(json)))) {
    again.insert(path.substr(moved.size() + 1));
  }
  EXPECT_EQ(again, firstShard);
  fs::rename(moved, archive_);
}

TEST_F(ReplayProgram, UsageErrorsExitTwoWithoutRunning) {
  const std::string absent = root_ + "/absent";
  // The pair of archive_ and absent shows that one bad path refuses the whole command, even though
  // the other could be replayed.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {absent},
      {archive_, absent},
      {"-j", "0", archive_},
      {"--shard", "4/3", archive_},
      {"--frobnicate", archive_},
      {"--program", root_ + "/no-such-curves", archive_},
      {"--report", absent + "/r.json", archive_},
  };
  for (const auto& arguments : cases) {
    ReplayResult run = RunReplay(arguments, root_, tmp_);
    std::string shown = arguments.empty() ? "(none)" : arguments.front();
    EXPECT_EQ(run.exitStatus, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_NE(run.err.find("curves-replay: "), std::string::npos) << shown;
  }
  EXPECT_TRUE(fs::is_empty(tmp_));
}

// The Windows build under Wine: four data sets, one changed and one failing.
class ReplayWine : public WineReplay {
 protected:
  void SetUp() override {
    WineReplay::SetUp();
    // A skip in the base class only returns from the base's SetUp, so without this check the data
    // sets would be made for a test that will not run.
    if (IsSkipped()) return;
    const std::string grid = ReferenceFile(3);
    MakeDataSet(archive_ + "/a", SampleFile(11, 30), grid, Layout::UnderNorv);
    MakeDataSet(archive_ + "/b", SampleFile(12, 30), grid, Layout::Direct);
    std::string spoiled = MakeDataSet(archive_ + "/c", SampleFile(13, 30), grid, Layout::UnderNorv);
    std::string line = Line(spoiled + "/FD2.txt", 2);
    std::string changed = line;
    // Keeps a digit a digit and the line its length: 4 becomes 5, and 9 becomes 8 because the
    // character after 9 is a colon. It relies on the sixth character of this line being a digit.
    changed[5] = changed[5] == '9' ? '8' : static_cast<char>(changed[5] + 1);
    ChangeInFile(spoiled + "/FD2.txt", line, changed);
    MakeDataSet(archive_ + "/d", "0\r\n", grid, Layout::UnderNorv);
  }
};

TEST_F(ReplayWine, ReplaysAnArchiveThroughTheFixedDirectory) {
  const auto before = Snapshot(archive_);
  // Wine shows the root of the host's file system as drive Z:, so the program gets the prefixed
  // paths while the test reads the same files without the prefix.
  end_to_end::ProcessResult run = Run(
      {"--report", "Z:" + root_ + "/r.json", "--junit", "Z:" + root_ + "/j.xml", "Z:" + archive_});
  EXPECT_EQ(run.exitStatus, 1) << run.standardOutput;
  EXPECT_EQ(Snapshot(archive_), before);
  EXPECT_FALSE(end_to_end::PathExists(wine_.dataDir)) << "C:\\NORV\\ left behind";
  Json report = ParseJson(ReadFileBytes(root_ + "/r.json"));
  std::map<std::string, std::string> status;
  for (const Json& set : report["datasets"].items) {
    std::string path = set["path"].text;
    // The last character is the data set's directory, a to d, whichever separators the reported
    // path uses.
    status[path.substr(path.size() - 1)] = set["status"].text;
  }
  EXPECT_EQ(status,
            (std::map<std::string, std::string>{
                {"a", "identical"}, {"b", "identical"}, {"c", "differs"}, {"d", "failed"}}));
  for (const Json& set : report["datasets"].items) {
    if (set["status"].text == "differs") {
      EXPECT_EQ(set["file"].text, "FD2.txt");
      EXPECT_EQ(set["line"].number, 2);
    }
    if (set["status"].text == "failed") {
      EXPECT_EQ(set["message"].text, "Invalid floating point operation.");
    }
  }
  EXPECT_EQ(Count(ReadFileBytes(root_ + "/j.xml"), "<testcase "), 4u);
}

// The system's own words for why the program cannot start, as the line of a report wants them:
// without the period and the line end that its message texts close with, and with the file that
// some of them name as "%1" filled in.
TEST_F(ReplayWine, AProgramThatCannotStartFailsEachDataSetWithTheSystemsReason) {
  // The file exists but is no executable, so this is not the usage error that a missing program
  // is: the replay goes ahead, exits with 1 and fails each of the four data sets.
  const std::string notAProgram = root_ + "/not a program.exe";
  WriteFileBytes(notAProgram, "text\r\n");
  end_to_end::ProcessResult run =
      Run({"--program", "Z:" + notAProgram, "--report", "Z:" + root_ + "/r.json", "Z:" + archive_});
  EXPECT_EQ(run.exitStatus, 1) << run.standardOutput;
  EXPECT_FALSE(end_to_end::PathExists(wine_.dataDir)) << "C:\\NORV\\ left behind";
  Json report = ParseJson(ReadFileBytes(root_ + "/r.json"));
  ASSERT_EQ(report["datasets"].items.size(), 4u);
  const std::string start = "cannot start Z:" + notAProgram + ": ";
  for (const Json& set : report["datasets"].items) {
    const std::string message = set["message"].text;
    EXPECT_EQ(set["status"].text, "failed");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // It must stop the test on failure, as the substr below relies on the message being at least
    // that long.
    ASSERT_EQ(message.rfind(start, 0), 0u) << message;
    const std::string reason = message.substr(start.size());
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(reason.find("system error"), std::string::npos) << "its number, not its text";
    // The last character must be none of space, period, carriage return and line feed. The check
    // for an empty reason comes first because back() needs a character.
    EXPECT_EQ(std::string(" .\r\n").find(reason.back()), std::string::npos) << message;
    EXPECT_EQ(reason.find('%'), std::string::npos) << message;
  }
}

TEST_F(ReplayWine, LeavesAFixedDirectoryInUseAlone) {
  end_to_end::MakeDirectory(wine_.dataDir);
  // The file name is appended directly, so dataDir has to end in a separator. A directory that was
  // there beforehand makes the replay exit with 2, and the file in it must keep its exact bytes.
  WriteFileBytes(wine_.dataDir + "VeltoOutC.txt", "someone's own\r\n");
  end_to_end::ProcessResult run = Run({"Z:" + archive_});
  EXPECT_EQ(run.exitStatus, 2) << run.standardOutput;
  EXPECT_EQ(ReadFileBytes(wine_.dataDir + "VeltoOutC.txt"), "someone's own\r\n");
}

}  // namespace
}  // namespace curves::replay::test
