// The parts of curves-replay that decide by themselves: the distance of two real forms, the
// first differing line of two files, shards and the command line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "replay/Discovery.h"
#include "replay/Json.h"
#include "Process.h"
#include "replay/FileCompare.h"
#include "replay/RealDistance.h"
#include "replay/ReplayCommandLine.h"
#include "replay/Reports.h"
#include "replay/Sha256.h"
#include "replay/Shard.h"
#include "runtime/NumericEnvironment.h"
#include "../support/X87Unit.h"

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
      // A blank where the digit before the point stands: no form, though a reading takes it.
      {"  .00000000000000E+0000", "  .00000000000001E+0000", 15, std::nullopt},
      // Two forms side by side, the second's sign differing: the form that covers the byte.
      {" 1.00000000000000E+0000 2.00000000000000E+0000",
       " 1.00000000000000E+0000-2.00000000000000E+0000", 23, uint64_t{0x4000000000000000} * 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UlpsAtDifference(c.first, c.second, c.column), c.ulps)
        << c.first << " | " << c.second;
  }
}

// A reading that raises (a value beyond a 64-bit real) leaves no fault flag behind on the unit,
// so that the next reading on the thread starts from the environment the program sets up.
TEST(ReplayUnit, AReadingThatRaisesLeavesTheEnvironmentSetUp) {
#if CURVES_TEST_X87
  InitNumericEnvironment();
  EXPECT_EQ(UlpsAtDifference(" 1.00000000000000E+0400", " 1.00000000000001E+0400", 15),
            std::nullopt);
  uint16_t status = 0;
  asm volatile("fnstsw %0" : "=m"(status));
  EXPECT_EQ(status & 0x3F, 0) << "fault flags left: " << std::hex << status;
  EXPECT_EQ(UlpsAtDifference(" 1.00000000000000E+0000", " 1.00000000000001E+0000", 15), 45u);
#else
  GTEST_SKIP() << "no x87 unit in this build";
#endif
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
    std::size_t column = 0;  // of the first differing byte in that line
  };
  const std::string big(100000, 'x');  // the difference beyond the first block read
  const Case cases[] = {
      {"a\r\nb\r\n", "a\r\nb\r\n", std::nullopt, {}, {}},
      {"a\r\nbc\r\nd\r\n", "a\r\nbx\r\nd\r\n", 2, "bc", "bx", 1},
      {"a\r\nb\r\n", "a\r\nb\r\nc\r\n", 3, std::nullopt, "c", 0},
      {"a\r\nb\r\n", "a\r\nb\n", 2, "b\\r\\n", "b\\n", 1},
      {"", "x", 1, std::nullopt, "x", 0},
      {"1\n" + big + "y\n", "1\n" + big + "z\n", 2, std::string(200, 'x').append("..."),
       std::string(200, 'x').append("..."), big.size()},
  };
  for (const Case& c : cases) {
    std::optional<FileDifference> d = CompareFiles(write("a", c.first), write("b", c.second));
    ASSERT_EQ(d.has_value(), c.line.has_value()) << c.second;
    if (!d) continue;
    EXPECT_EQ(d->line, *c.line) << c.second;
    EXPECT_EQ(d->first, c.firstLine) << c.second;
    EXPECT_EQ(d->second, c.secondLine) << c.second;
    EXPECT_EQ(d->column, c.column) << c.second;
  }
  EXPECT_THROW(CompareFiles(dir / "a", dir / "absent"), std::runtime_error);
  fs::remove_all(dir);
}

// The published test vectors: across two blocks, and a million bytes read in blocks from a file.
TEST(ReplayUnit, Sha256) {
  EXPECT_EQ(Sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  fs::path dir = end_to_end::MakeTempDirectory();
  std::ofstream(dir / "f", std::ios::binary) << std::string(1000000, 'a');
  EXPECT_EQ(FileSha256((dir / "f").string()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(FileSha256((dir / "absent").string()), "");
  fs::remove_all(dir);
}

TEST(ReplayUnit, ShardsTakeEveryDataSetOnce) {
  for (const char* bad : {"0/3", "4/3", "1/0", "3", "1/3x", "-1/3", "/3", "1/"}) {
    EXPECT_FALSE(ParseShard(bad).has_value()) << bad;
  }
  for (const char* good : {"1/1", "9/9", "10/10", "123456789/999999999"}) {
    EXPECT_TRUE(ParseShard(good).has_value()) << good;
  }
  EXPECT_FALSE(ParseShard("1/1234567890").has_value()) << "ten digits";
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

// The walk over several threads: the same data sets in the same order, counted and
// fingerprinted alike, whatever the number of threads, the shard kept, the DIRs and the links.
TEST(ReplayUnit, TheWalkFindsTheSameOnAnyNumberOfThreads) {
  fs::path dir = end_to_end::MakeTempDirectory();
  auto set = [&](const fs::path& at, bool norv) {
    fs::path files = norv ? at / "NORV" : at;
    fs::create_directories(files);
    std::ofstream(files / SampleFileName) << "";
    std::ofstream(files / ReferenceFileName) << "";
  };
  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    std::string name = "site-" + std::to_string(i % 4) + "/run-" + std::to_string(i);
    set(dir / "a" / name, i % 3 != 0);
    expected.push_back(name);
  }
  set(dir / "a/site-1/run-5/inner", true);  // a data set below another one's directory
  set(dir / "a/deep/1/2/3/4", true);
  expected.insert(expected.end(), {"deep/1/2/3/4", "site-1/run-5/inner"});
  fs::create_directories(dir / "a/empty/NORV");
  fs::create_directories(dir / "a/half");
  std::ofstream(dir / "a/half" / SampleFileName) << "";  // one input: no data set
  // The second DIR is a data set itself.
  set(dir / "b", false);
  std::sort(expected.begin(), expected.end());
  fs::create_directory_symlink(dir / "a", dir / "a/site-2/back");  // followed: a way back up
  fs::create_directory_symlink(dir / "b", dir / "a/site-3/b");     // followed: into the other DIR

  for (bool follow : {false, true}) {
    Archive archive = OpenArchive({(dir / "a").string(), (dir / "b").string()}, follow);
    auto all = [](const std::string&) { return true; };
    Discovered one = FindDataSets(archive, all, 1);
    std::vector<std::string> found;
    for (const FoundSet& s : one.sets) {
      if (s.root == 0 && s.relative != "site-3/b") found.push_back(s.relative);
    }
    EXPECT_EQ(found, expected) << "follow links " << follow;
    ASSERT_FALSE(one.sets.empty());
    EXPECT_EQ(one.sets.back().root, 1u);
    EXPECT_EQ(one.sets.back().relative, ".");
    EXPECT_EQ(one.archiveCount, expected.size() + (follow ? 2 : 1));
    for (unsigned threads : {2u, 4u, 9u}) {
      for (uint32_t k : {0u, 1u, 2u}) {
        auto keep = [&](const std::string& relative) {
          return k == 0 || InShard(relative, Shard{k, 2});
        };
        Discovered many = FindDataSets(archive, keep, threads);
        Discovered alone = FindDataSets(archive, keep, 1);
        EXPECT_EQ(many.archiveCount, one.archiveCount) << threads;
        EXPECT_EQ(many.fingerprint, one.fingerprint) << threads;
        ASSERT_EQ(many.sets.size(), alone.sets.size()) << threads << " threads, shard " << k;
        for (std::size_t i = 0; i < many.sets.size(); ++i) {
          EXPECT_EQ(many.sets[i].root, alone.sets[i].root) << i;
          EXPECT_EQ(many.sets[i].relative, alone.sets[i].relative) << i;
        }
      }
    }
  }
  // What fails on one thread reaches the caller, and the others stop.
  Archive archive = OpenArchive({(dir / "a").string()}, false);
  for (unsigned threads : {1u, 4u}) {
    auto fails = [](const std::string& relative) {
      if (relative == "site-2/run-14") throw std::runtime_error("kept no more");
      return true;
    };
    EXPECT_THROW(FindDataSets(archive, fails, threads), std::runtime_error) << threads;
  }
  fs::remove_all(dir);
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
  EXPECT_EQ(all.options.timeoutSeconds, 300) << "the default";

  ParsedCommandLine more = ParseReplayCommandLine(
      {"--timeout", "20", "--output=out", "--resume", "--follow-links", "a"});
  ASSERT_EQ(more.error, "");
  EXPECT_EQ(more.options.timeoutSeconds, 20);
  EXPECT_EQ(more.options.output, "out");
  EXPECT_TRUE(more.options.resume);
  EXPECT_TRUE(more.options.followLinks);
  EXPECT_FALSE(more.options.merge);

  ParsedCommandLine merge =
      ParseReplayCommandLine({"merge", "s1.json", "--report", "all.json", "s2.json"});
  ASSERT_EQ(merge.error, "");
  EXPECT_TRUE(merge.options.merge);
  EXPECT_EQ(merge.options.report, "all.json");
  EXPECT_EQ(merge.options.dirs, (std::vector<std::string>{"s1.json", "s2.json"}));
  EXPECT_FALSE(ParseReplayCommandLine({"./merge"}).options.merge) << "a DIR named merge";

  const std::vector<std::vector<std::string>> usageErrors = {{},
                                                             {"-j", "0", "a"},
                                                             {"-j", "x", "a"},
                                                             {"a", "-j"},
                                                             {"--shard", "4/3", "a"},
                                                             {"--frobnicate", "a"},
                                                             {"--report=", "a"},
                                                             {"--program"},
                                                             {"--timeout", "0", "a"},
                                                             {"--timeout", "1.5", "a"},
                                                             {"--timeout", "1000000", "a"},
                                                             {"--resume", "a"},
                                                             {"merge"},
                                                             {"merge", "-j", "2", "r.json"},
                                                             {"merge", "--shard", "1/2", "r.json"},
                                                             {"merge", "--resume", "r.json"}};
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
