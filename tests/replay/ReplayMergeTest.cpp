// curves-replay merge: the shards' reports give the verdict of one machine, and what keeps them
// from adding up is named: a shard missing or given twice, reports of another archive or another
// program, a file that is no report.

#include "ReplayFixture.h"

namespace curves::replay::test {
namespace {

class ReplayMerge : public ReplayProgram {
 protected:
  // The reports of shard K/N of the archive, at root/sK.json.
  std::vector<std::string> Shards(int n, const std::vector<std::string>& more = {}) {
    std::vector<std::string> reports;
    for (int k = 1; k <= n; ++k) {
      reports.push_back(root_ + "/s" + std::to_string(k) + ".json");
      std::vector<std::string> arguments = {"--shard", std::to_string(k) + "/" + std::to_string(n),
                                            "--report", reports.back()};
      arguments.insert(arguments.end(), more.begin(), more.end());
      arguments.push_back(archive_);
      RunReplay(arguments, root_, tmp_);
    }
    return reports;
  }
  ReplayResult Merge(std::vector<std::string> reports) {
    reports.insert(reports.begin(), "merge");
    return RunReplay(reports, root_, tmp_);
  }
};

// The summary without its first line, which holds the time taken.
std::string Table(const std::string& out) { return out.substr(out.find('\n') + 1); }

TEST_F(ReplayMerge, GivesTheVerdictOfOneMachine) {
  ReplayResult one = RunReplay({"--report", root_ + "/one.json", archive_}, root_, tmp_);
  std::vector<std::string> reports = Shards(3);
  reports.insert(reports.end(), {"--report", root_ + "/all.json", "--junit", root_ + "/all.xml"});
  ReplayResult merged = Merge(reports);
  EXPECT_EQ(merged.exitStatus, one.exitStatus);
  EXPECT_EQ(Table(merged.out), Table(one.out));
  Json all = ParseJson(ReadFileBytes(root_ + "/all.json"));
  Json single = ParseJson(ReadFileBytes(root_ + "/one.json"));
  EXPECT_TRUE(all["complete"].boolean);
  EXPECT_EQ(all["datasets in archive"].number, 8);
  EXPECT_EQ(all["shard"].text, "1/1");
  EXPECT_EQ(all["host"].text, "") << "the shards may have run on many";
  ASSERT_EQ(all["datasets"].items.size(), single["datasets"].items.size());
  for (std::size_t i = 0; i < single["datasets"].items.size(); ++i) {
    EXPECT_EQ(all["datasets"].items[i]["path"].text, single["datasets"].items[i]["path"].text);
    EXPECT_EQ(all["datasets"].items[i]["status"].text, single["datasets"].items[i]["status"].text);
  }
  EXPECT_EQ(Count(ReadFileBytes(root_ + "/all.xml"), "<testcase "), 8u);

  // Every data set identical: exit 0 only then.
  const std::string good = Path("2019");
  std::vector<std::string> goodReports;
  for (int k = 1; k <= 2; ++k) {
    goodReports.push_back(root_ + "/g" + std::to_string(k) + ".json");
    RunReplay({"--shard", std::to_string(k) + "/2", "--report", goodReports.back(), good}, root_,
              tmp_);
  }
  EXPECT_EQ(Merge(goodReports).exitStatus, 0);
}

TEST_F(ReplayMerge, NamesMissingAndRepeatedShards) {
  std::vector<std::string> reports = Shards(3);
  Json second = ParseJson(ReadFileBytes(reports[1]));
  const auto inSecond = static_cast<std::size_t>(second["datasets in shard"].number);

  // Shard 2 never ran: its report does not exist.
  fs::remove(reports[1]);
  ReplayResult missing = Merge(reports);
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_NE(missing.out.find("no report of shard 2/3: " + std::to_string(inSecond) +
                             " data sets not run (the archive holds 8, the reports " +
                             std::to_string(8 - inSecond) + ")"),
            std::string::npos)
      << missing.out;
  EXPECT_NE(missing.out.find("  not run    " + std::string(6 - std::to_string(inSecond).size(),
                                                           ' ') + std::to_string(inSecond)),
            std::string::npos)
      << missing.out;

  ReplayResult twice = Merge({reports[0], reports[0], reports[2]});
  EXPECT_EQ(twice.exitStatus, 1);
  EXPECT_NE(twice.out.find("shard 1/3 given twice: " + reports[0] + " and " + reports[0]),
            std::string::npos)
      << twice.out;
}

TEST_F(ReplayMerge, RefusesReportsThatDoNotBelongTogether) {
  std::vector<std::string> reports = Shards(2);
  const std::string other = root_ + "/other.json";
  const std::string halves = root_ + "/halves.json";
  const std::string program = root_ + "/program.json";
  const std::string garbage = root_ + "/garbage.json";
  RunReplay({"--shard", "2/2", "--report", other, Path("2019")}, root_, tmp_);
  RunReplay({"--shard", "2/3", "--report", halves, archive_}, root_, tmp_);
  RunReplay({"--shard", "2/2", "--program", SlowProgram(root_, "0"), "--report", program,
             archive_},
            root_, tmp_);
  WriteFileBytes(garbage, "{\"datasets\": [");
  const std::pair<std::string, std::string> cases[] = {
      {other, "are reports of different archives"},
      {program, "ran different programs"},
      {halves, "split the archive differently"},
      {garbage, "cannot merge " + garbage + ": JSON"},
  };
  for (const auto& [second, why] : cases) {
    ReplayResult merged = Merge({reports[0], second});
    EXPECT_EQ(merged.exitStatus, 2) << second;
    EXPECT_EQ(merged.out, "");
    EXPECT_NE(merged.err.find(why), std::string::npos) << merged.err;
  }
}

}  // namespace
}  // namespace curves::replay::test
