// curves-replay merge: the shards' reports give the verdict of one machine, and what keeps them
// from adding up is named: a shard missing or given twice, reports of another archive or another
// program, a file that is no report.

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "ReplayFixture.h"
#include "replay/Journal.h"
#include "replay/Shard.h"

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

// A shard without a report has each of its data sets listed as not run (JSON, JUnit, the table),
// by the names its own replay gives them, wherever the archive can be walked from where the merge
// runs; where it cannot, or has changed since, they are counted, and the merge says why.
TEST_F(ReplayMerge, ListsTheDataSetsOfMissingShards) {
  // The reports of shards 1/3 to 3/3 of `dir`, at root/NAME1.json ...
  auto shards = [&](const std::string& name, const std::string& dir,
                    std::vector<std::string> more) {
    std::vector<std::string> reports;
    for (int k = 1; k <= 3; ++k) {
      reports.push_back(root_ + "/" + name + std::to_string(k) + ".json");
      std::vector<std::string> arguments = {"--shard", std::to_string(k) + "/3", "--report",
                                            reports.back()};
      arguments.insert(arguments.end(), more.begin(), more.end());
      arguments.push_back(dir);
      RunReplay(arguments, root_, tmp_);
    }
    return reports;
  };
  const std::vector<std::string> absolute = shards("s", archive_, {});
  // Given the DIR relative to where they ran: the names start with it so.
  const std::vector<std::string> relative = shards("rel", "archive", {});
  // Shard 1 ran on a copy of the archive that is gone now: the others' root is walked.
  fs::copy(archive_, root_ + "/copy", fs::copy_options::recursive);
  const std::vector<std::string> copy = shards("copy", root_ + "/copy", {});
  RemoveTree(root_ + "/copy");
  const std::vector<std::string> elsewhere = {copy[0], absolute[1], absolute[2]};
  // With --follow-links a data set linked in from outside is one of the archive, and the walk
  // for the missing shard follows the link too.
  fs::copy(Path("2019/run-01"), root_ + "/outside", fs::copy_options::recursive);
  fs::create_directory_symlink(root_ + "/outside", Path("2022/linked"));
  const std::vector<std::string> links = shards("links", archive_, {"--follow-links"});
  const int linkedShard = static_cast<int>(ShardOf("2022/linked", 3));
  ASSERT_EQ(ParseJson(ReadFileBytes(links[0]))["datasets in archive"].number, 9);
  // Shard 1's replay killed after its first data set: its journal is what it left, and the
  // merge lists the others of that shard as well as those of a missing shard, both named from
  // the DIR as given.
  const std::vector<std::string> killed = {root_ + "/killed1.json", relative[1], relative[2]};
  std::set<std::string> leftOut;
  {
    std::string error;
    std::optional<LoadedReport> report = LoadReport(relative[0], error);
    ASSERT_TRUE(report && report->sets.size() >= 2) << error;
    Journal journal(JournalPath(killed[0]), report->info, report->sets.size());
    ASSERT_TRUE(journal.Record(0, report->sets[0]));
    journal.Begin();
    for (std::size_t i = 1; i < report->sets.size(); ++i) {
      leftOut.insert(report->sets[i].path + "\tnot named in the report of its shard 1/3");
    }
  }
  auto names = [](const std::string& report) {
    std::set<std::string> paths;
    const Json json = ParseJson(ReadFileBytes(report));
    for (const Json& set : json["datasets"].items) {
      paths.insert(set["path"].text);
    }
    return paths;
  };
  const std::string root = fs::canonical(archive_).string();
  const std::string moved = root_ + "/moved";
  struct Case {
    const char* what;
    const std::vector<std::string>* reports;  // of shard K at K - 1
    std::vector<int> missing;                 // shards, from 1
    std::function<void(bool)> change;  // the archive changed before the merge (true), and back
    bool listed;                       // each data set of the missing shards by name
    std::string note;
    std::set<std::string> leftOut = {};  // listed from a killed replay's journal: path, message
  };
  auto none = [](bool) {};
  const Case cases[] = {
      {"one shard missing", &absolute, {2}, none, true, "data sets not run"},
      {"two shards missing", &absolute, {1, 3}, none, true, "data sets not run"},
      {"the DIR given relative", &relative, {2}, none, true, "data sets not run"},
      {"the first report's root gone", &elsewhere, {2}, none, true, "data sets not run"},
      {"a shard killed, one missing",
       &killed,
       {2},
       none,
       true,
       "(its run was killed: read from its journal), each listed as not run",
       leftOut},
      {"links followed", &links, {linkedShard}, none, true, "data sets not run"},
      {"the archive moved away",
       &absolute,
       {2},
       [&](bool on) { on ? fs::rename(archive_, moved) : fs::rename(moved, archive_); },
       false,
       "not listed: archive root " + root + " cannot be read: No such file or directory"},
      {"a data set added since",
       &absolute,
       {3},
       [&](bool on) {
         if (on) {
           fs::create_directories(Path("2023"));
           fs::copy(Path("2019/run-01"), Path("2023/copy"), fs::copy_options::recursive);
         } else {
           fs::remove_all(Path("2023"));
         }
       },
       false,
       "not listed: the archive changed since the replay: " + root +
           " now holds 9 data sets, the reports 8"},
      {"a data set renamed since",
       &absolute,
       {3},
       [&](bool on) {
         on ? fs::rename(Path("2019/run-01"), Path("2019/run-01b"))
            : fs::rename(Path("2019/run-01b"), Path("2019/run-01"));
       },
       false,
       "not listed: the archive changed since the replay: " + root +
           " now holds 8 data sets (others than it held), the reports 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> given;
    std::set<std::string> notRun;
    std::size_t missingCount = 0;
    for (int k = 1; k <= 3; ++k) {
      const std::string& report = (*c.reports)[static_cast<std::size_t>(k - 1)];
      if (std::find(c.missing.begin(), c.missing.end(), k) == c.missing.end()) {
        given.push_back(report);
        continue;
      }
      std::set<std::string> shard = names(report);
      missingCount += shard.size();
      for (const std::string& name : shard) {
        notRun.insert(name + "\tno report of its shard " + std::to_string(k) + "/3");
      }
    }
    ASSERT_GT(missingCount, 0u) << "the archive's shards are not all empty";
    missingCount += c.leftOut.size();
    notRun.insert(c.leftOut.begin(), c.leftOut.end());
    given.insert(given.end(), {"--report", root_ + "/all.json", "--junit", root_ + "/all.xml"});
    c.change(true);
    ReplayResult merged = Merge(given);
    c.change(false);
    EXPECT_EQ(merged.exitStatus, 1);
    EXPECT_NE(merged.out.find(c.note), std::string::npos) << merged.out;
    Json all = ParseJson(ReadFileBytes(root_ + "/all.json"));
    EXPECT_EQ(all["summary"]["datasets"].number,
              ParseJson(ReadFileBytes(
                  (*c.reports)[static_cast<std::size_t>(c.missing[0] - 1)]))["datasets in archive"]
                  .number);
    EXPECT_EQ(all["summary"]["not run"].number, static_cast<double>(missingCount));
    EXPECT_FALSE(all["complete"].boolean);
    std::set<std::string> listed;
    for (const Json& set : all["datasets"].items) {
      if (set["status"].text == "not run") {
        listed.insert(set["path"].text + "\t" + set["message"].text);
      }
    }
    EXPECT_EQ(listed, c.listed ? notRun : std::set<std::string>{});
    const std::string junit = ReadFileBytes(root_ + "/all.xml");
    // Those not listed are one skipped testcase, which says why.
    EXPECT_EQ(Count(junit, "<skipped "), listed.size() + (c.listed ? 0 : 1));
    EXPECT_EQ(Count(junit, "<testcase "),
              static_cast<std::size_t>(all["summary"]["datasets"].number) -
                  (c.listed ? 0 : missingCount - 1));
    EXPECT_NE(
        junit.find("<testsuite name=\"curves-replay\" tests=\"" +
                   std::to_string(Count(junit, "<testcase ")) + "\" failures=\"" +
                   std::to_string(Count(junit, "<failure ")) + "\" " + "errors=\"0\" skipped=\"" +
                   std::to_string(Count(junit, "<skipped ")) + "\""),
        std::string::npos)
        << junit;
    if (!c.listed) {
      EXPECT_NE(junit.find("name=\"shard " + std::to_string(c.missing[0]) +
                           "/3: " + std::to_string(missingCount) + " data sets not run\""),
                std::string::npos)
          << junit;
      EXPECT_NE(junit.find(c.note), std::string::npos) << junit;
    }
    for (const std::string& set : listed) {
      const std::size_t tab = set.find('\t');
      EXPECT_NE(merged.out.find("not run   " + set.substr(0, tab) + ": " + set.substr(tab + 1)),
                std::string::npos)
          << set << " in\n"
          << merged.out;
    }
  }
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
