// The parts of curves-replay that decide by themselves: the distance of two real forms, the
// first differing line of two files, shards and the command line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "replay/Json.h"
#include "Process.h"
#include "replay/FileCompare.h"
#include "replay/RealDistance.h"
#include "replay/ReplayCommandLine.h"
#include "replay/Reports.h"
#include "replay/Shard.h"
#include "runtime/NumericEnvironment.h"

namespace curves::replay {
namespace {

namespace fs = std::filesystem;

TEST(ReplayUnit, UlpsAtTheDifferingReal) {
  InitNumericEnvironment();
  struct Case {
    const char* first;
    const char* second;
    std::size_t column;
    std::optional<uint64_t> ulps;
  };
  const Case cases[] = {
      // 1 + 1e-14 lies 45.03 units of 2^-52 above 1.
      {" 1.00000000000000E+0000", " 1.00000000000001E+0000", 15, 45},
      // The sign's place: -0 and +0 are one place; -2.5 and 2.5 lie twice 2.5's place apart.
      {" 0.00000000000000E+0000", "-0.00000000000000E+0000", 0, 0},
      {"-2.50000000000000E+0000", " 2.50000000000000E+0000", 0, uint64_t{0x4004000000000000} * 2},
      // The second column of a comma-separated line; a difference in the exponent.
      {" 1.00000000000000E+0000,-2.50000000000000E+0000",
       " 1.00000000000000E+0000,-2.50000000000000E+0001", 46,
       0x4039000000000000 - 0x4004000000000000},
      // Not where both lines hold a form: an integer line, a separator, a value beyond 64 bits.
      {"20", "21", 1, std::nullopt},
      {" 1.00000000000000E+0000,-2.5", " 1.00000000000000E+0000 -2.5", 23, std::nullopt},
      {" 1.00000000000000E+0400", " 1.00000000000001E+0400", 15, std::nullopt},
      {"    Nan", "   +Inf", 4, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UlpsAtDifference(c.first, c.second, c.column), c.ulps)
        << c.first << " | " << c.second;
  }
}

TEST(ReplayUnit, FirstDifferingLine) {
  fs::path dir = end_to_end::MakeTempDirectory();
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  };
  struct Case {
    std::string first, second;
    std::optional<int64_t> line;  // nothing: the same bytes
    std::optional<std::string> firstLine, secondLine;
  };
  const std::string big(100000, 'x');  // the difference beyond the first block read
  const Case cases[] = {
      {"a\r\nb\r\n", "a\r\nb\r\n", std::nullopt, {}, {}},
      {"a\r\nbc\r\nd\r\n", "a\r\nbx\r\nd\r\n", 2, "bc", "bx"},
      {"a\r\nb\r\n", "a\r\nb\r\nc\r\n", 3, std::nullopt, "c"},
      {"a\r\nb\r\n", "a\r\nb\n", 2, "b\\r\\n", "b\\n"},
      {"", "x", 1, std::nullopt, "x"},
      {"1\n" + big + "y\n", "1\n" + big + "z\n", 2, std::string(200, 'x') + "...",
       std::string(200, 'x') + "..."},
  };
  for (const Case& c : cases) {
    std::optional<FileDifference> d = CompareFiles(write("a", c.first), write("b", c.second));
    ASSERT_EQ(d.has_value(), c.line.has_value()) << c.second;
    if (!d) continue;
    EXPECT_EQ(d->line, *c.line) << c.second;
    EXPECT_EQ(d->first, c.firstLine) << c.second;
    EXPECT_EQ(d->second, c.secondLine) << c.second;
  }
  EXPECT_THROW(CompareFiles(dir / "a", dir / "absent"), std::runtime_error);
  fs::remove_all(dir);
}

TEST(ReplayUnit, ShardsTakeEveryDataSetOnce) {
  for (const char* bad : {"0/3", "4/3", "1/0", "3", "1/3x", "-1/3", "/3", "1/"}) {
    EXPECT_FALSE(ParseShard(bad).has_value()) << bad;
  }
  ASSERT_TRUE(ParseShard("2/3").has_value());
  EXPECT_EQ(ParseShard("2/3")->index, 2u);
  EXPECT_EQ(ParseShard("2/3")->count, 3u);
  // The published FNV-1a values: a shard must not change between builds or machines.
  EXPECT_EQ(StableHash(""), 0xcbf29ce484222325u);
  EXPECT_EQ(StableHash("a"), 0xaf63dc4c8601ec8cu);
  for (uint32_t n : {1u, 2u, 3u, 7u}) {
    for (int i = 0; i < 200; ++i) {
      std::string path = "site/" + std::to_string(i) + "/run";
      int taken = 0;
      for (uint32_t k = 1; k <= n; ++k) taken += InShard(path, Shard{k, n}) ? 1 : 0;
      EXPECT_EQ(taken, 1) << path << " in " << n << " shards";
    }
  }
}

TEST(ReplayUnit, CommandLine) {
  ParsedCommandLine all =
      ParseReplayCommandLine({"-j", "3", "--program=/opt/curves", "--report", "r.json",
                              "--junit=j.xml", "--shard", "2/5", "a", "--", "-b"});
  ASSERT_EQ(all.error, "");
  EXPECT_EQ(all.options.jobs, 3u);
  EXPECT_EQ(all.options.program, "/opt/curves");
  EXPECT_EQ(all.options.report, "r.json");
  EXPECT_EQ(all.options.junit, "j.xml");
  ASSERT_TRUE(all.options.shard.has_value());
  EXPECT_EQ(all.options.shard->index, 2u);
  EXPECT_EQ(all.options.dirs, (std::vector<std::string>{"a", "-b"}));
  EXPECT_EQ(ParseReplayCommandLine({"-j8", "a"}).options.jobs, 8u);

  const std::vector<std::vector<std::string>> usageErrors = {{},
                                                             {"-j", "0", "a"},
                                                             {"-j", "x", "a"},
                                                             {"a", "-j"},
                                                             {"--shard", "4/3", "a"},
                                                             {"--frobnicate", "a"},
                                                             {"--report=", "a"},
                                                             {"--program"}};
  for (const auto& arguments : usageErrors) {
    EXPECT_NE(ParseReplayCommandLine(arguments).error, "")
        << (arguments.empty() ? "(none)" : arguments[0]);
  }
}

// Directory names are UTF-8 and pass as they are; other bytes of a file (a line of a damaged
// result file) are escaped, so the reports stay valid JSON and XML and read back to the bytes.
TEST(ReplayUnit, ReportsHoldAnyBytes) {
  std::vector<ReportedSet> list(2);
  list[0].path = "runs/caf\xC3\xA9 <1>";
  list[1].path = "runs/plain";
  Outcome* outcomes[] = {&list[0].outcome, &list[1].outcome};
  outcomes[0]->status = Status::Differs;
  outcomes[0]->file = "FD2.txt";
  outcomes[0]->line = 7;
  outcomes[0]->archivedLine = std::string("x\xFF\x01\"\\y");
  outcomes[0]->newLine = std::nullopt;  // the new file ended before
  outcomes[1]->status = Status::Identical;
  ReportedSets sets = [&](const std::function<void(const ReportedSet&)>& each) {
    for (const ReportedSet& set : list) each(set);
  };

  std::ostringstream json;
  WriteJson(json, sets, ReportInfo{});
  EXPECT_NE(json.str().find("x\\u00ff\\u0001\\\"\\\\y"), std::string::npos) << json.str();
  Json report = ParseJson(json.str());
  const Json& first = report["datasets"].items.at(0);
  EXPECT_EQ(first["path"].text, list[0].path);
  EXPECT_EQ(first["archived"].text, *outcomes[0]->archivedLine);
  EXPECT_FALSE(first.Has("new"));
  EXPECT_FALSE(first.Has("ulps"));
  EXPECT_EQ(report["datasets"].items.at(1).fields.size(), 2u);
  EXPECT_EQ(report["summary"]["differs"].number, 1);

  std::ostringstream xml;
  WriteJunit(xml, sets, 1.5);
  EXPECT_NE(xml.str().find("name=\"runs/caf\xC3\xA9 &lt;1&gt;\""), std::string::npos) << xml.str();
  EXPECT_NE(xml.str().find("x\\xFF\\x01&quot;\\y"), std::string::npos) << xml.str();
  EXPECT_NE(xml.str().find("new &lt;end of file&gt;"), std::string::npos) << xml.str();
}

}  // namespace
}  // namespace curves::replay
