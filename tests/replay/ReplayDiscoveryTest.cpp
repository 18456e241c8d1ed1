// Discovery on its own: which directories are data sets and which of their files a run takes,
// the order and count of what the walk finds, on how many threads, and what a data set that
// changed since is.

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Process.h"
#include "replay/Discovery.h"

namespace curves::replay {
namespace {

namespace fs = std::filesystem;
using end_to_end::WriteFileBytes;

class ReplayDiscovery : public ::testing::Test {
 protected:
  void SetUp() override { root_ = end_to_end::MakeTempDirectory(); }
  void TearDown() override { end_to_end::RemoveTree(root_); }

  // Files (a name ending in "/" is a directory) under root_/`dir`, each holding its own name.
  std::string Make(const std::string& dir, const std::vector<std::string>& names) const {
    const std::string at = root_ + "/" + dir;
    fs::create_directories(at);
    for (const std::string& name : names) {
      if (name.back() == '/') {
        fs::create_directories(at + "/" + name);
      } else {
        fs::create_directories(fs::path(at + "/" + name).parent_path());
        WriteFileBytes(at + "/" + name, name);
      }
    }
    return at;
  }

  std::string root_;
};

// A file's way down from the data set's directory, "" for none.
std::string Below(const fs::path& file, const std::string& dir) {
  return file.empty() ? "" : file.lexically_relative(dir).generic_string();
}

TEST_F(ReplayDiscovery, TakesTheFilesSpelledAsWantedThenTheFirstInByteOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::string sample, reference;      // as taken, below the data set's directory
    std::vector<std::string> archived;  // CSTAT.txt ... FD3.txt as taken, "" for none
  };
  const Case cases[] = {
      // "VELTOOUTC.TXT" comes first in byte order, but the exact spelling is there.
      {"exact spelling first",
       {"VELTOOUTC.TXT", "VeltoOutC.txt", "veltooutc.txt", "VeltoOutB.txt"},
       "VeltoOutC.txt",
       "VeltoOutB.txt",
       {"", "", "", ""}},
      {"no exact spelling: the first in byte order",
       {"veltooutc.txt", "VeltoOUTC.txt", "VELTOOUTB.txt", "cstat.TXT", "fd1.txt", "Fd1.txt"},
       "VeltoOUTC.txt",
       "VELTOOUTB.txt",
       {"cstat.TXT", "Fd1.txt", "", ""}},
      // A file named NORV is not the directory; a directory named like a file is not the file.
      {"a file NORV beside a directory Norv",
       {"NORV", "Norv/VeltoOutC.txt", "Norv/VeltoOutB.txt", "Norv/FD2.txt", "Norv/FD3.txt/"},
       "Norv/VeltoOutC.txt",
       "Norv/VeltoOutB.txt",
       {"", "", "Norv/FD2.txt", ""}},
      // NORV/ without both input files is no more than a directory of notes.
      {"inputs beside a NORV/ of notes",
       {"NORV/VeltoOutC.txt", "VeltoOutC.txt", "VeltoOutB.txt", "CSTAT.txt", "NORV/CSTAT.txt"},
       "VeltoOutC.txt",
       "VeltoOutB.txt",
       {"CSTAT.txt", "", "", ""}},
  };
  DataSet set;  // one for every case: nothing of the case before may stay in it
  for (const Case& c : cases) {
    const std::string dir = Make(c.what, c.names);
    Archive archive = OpenArchive({dir}, false);
    Discovered found = FindDataSets(archive);
    ASSERT_EQ(found.sets.size(), 1u) << c.what;
    EXPECT_EQ(found.sets[0].relative, ".") << c.what;
    std::string failure;
    ASSERT_TRUE(ResolveDataSet(archive, found.sets[0], set, failure)) << c.what << ": " << failure;
    EXPECT_EQ(set.path, dir) << c.what;
    EXPECT_EQ(Below(set.sampleFile, dir), c.sample) << c.what;
    EXPECT_EQ(Below(set.referenceFile, dir), c.reference) << c.what;
    for (std::size_t i = 0; i < ResultFileNames.size(); ++i) {
      EXPECT_EQ(Below(set.archived[i].value_or(fs::path()), dir), c.archived[i])
          << c.what << ": " << ResultFileNames[i];
    }
  }
}

// Data sets in two DIRs: the shard's by DIR, then by their way down; the count and fingerprint
// of every shard's; the same wherever the DIRs lie, and not for another archive.
TEST_F(ReplayDiscovery, FindsEveryDataSetOnceInOrder) {
  const std::vector<std::string> inputs = {"NORV/VeltoOutC.txt", "NORV/VeltoOutB.txt"};
  // Walked in the order of the names folded ("a", "a/deeper", "a-x", "B"), found in byte order.
  for (const char* set : {"one/a", "one/a/deeper", "one/a-x", "one/B", "two", "two/c"}) {
    Make(set, inputs);
  }
  Make("one/notes", {"NORV/VeltoOutB.txt"});
  fs::create_directory_symlink(root_ + "/one/a", root_ + "/one/z-link");

  auto ways = [](const Discovered& found) {
    std::vector<std::string> list;
    for (const FoundSet& set : found.sets) {
      list.push_back(std::to_string(set.root) + ":" + set.relative);
    }
    return list;
  };
  Archive archive = OpenArchive({root_ + "/one", root_ + "/two"}, false);
  Discovered all = FindDataSets(archive);
  EXPECT_EQ(ways(all),
            (std::vector<std::string>{"0:B", "0:a", "0:a-x", "0:a/deeper", "1:.", "1:c"}));
  EXPECT_EQ(all.archiveCount, 6u);
  EXPECT_EQ(FingerprintText(0x1f), "000000000000001f");
  EXPECT_EQ(DataSetPath(archive, all.sets[4]), root_ + "/two");
  EXPECT_EQ(DataSetPath(archive, all.sets[3]), root_ + "/one/a/deeper");

  // Kept: a few; counted, and in the fingerprint: all.
  Discovered some =
      FindDataSets(archive, [](const std::string& relative) { return relative.size() == 1; });
  EXPECT_EQ(ways(some), (std::vector<std::string>{"0:B", "0:a", "1:.", "1:c"}));
  EXPECT_EQ(some.archiveCount, 6u);
  EXPECT_EQ(some.fingerprint, all.fingerprint);

  // Links followed: the linked data sets once more, under the link's name.
  Discovered followed = FindDataSets(OpenArchive({root_ + "/one", root_ + "/two"}, true));
  EXPECT_EQ(followed.archiveCount, 8u);
  EXPECT_EQ(ways(followed),
            (std::vector<std::string>{"0:B", "0:a", "0:a-x", "0:a/deeper", "0:z-link",
                                      "0:z-link/deeper", "1:.", "1:c"}));

  // The same DIRs mounted elsewhere; then the DIRs in the other order, and one data set gone.
  fs::rename(root_ + "/one", root_ + "/uno");
  EXPECT_EQ(FindDataSets(OpenArchive({root_ + "/uno", root_ + "/two"}, false)).fingerprint,
            all.fingerprint);
  EXPECT_NE(FindDataSets(OpenArchive({root_ + "/two", root_ + "/uno"}, false)).fingerprint,
            all.fingerprint);
  fs::remove_all(root_ + "/uno/a-x");
  EXPECT_NE(FindDataSets(OpenArchive({root_ + "/uno", root_ + "/two"}, false)).fingerprint,
            all.fingerprint);
}

TEST_F(ReplayDiscovery, ADIRThatIsNoDirectoryIsRefused) {
  WriteFileBytes(root_ + "/file", "");
  for (const std::string& dir : {root_ + "/file", root_ + "/absent"}) {
    try {
      OpenArchive({root_, dir}, false);
      ADD_FAILURE() << dir << " taken";
    } catch (const DiscoveryError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("cannot read " + dir + ": ", 0), 0u) << e.what();
    }
  }
}

// Looked at again when it runs, a data set may have changed since the walk.
TEST_F(ReplayDiscovery, ADataSetThatChangedSinceTheWalkFails) {
  const std::string dir = Make("archive/set", {"NORV/VeltoOutC.txt", "NORV/VeltoOutB.txt"});
  Make("outside", {"CSTAT.txt", "VeltoOutC.txt"});
  Archive archive = OpenArchive({root_ + "/archive"}, false);
  const FoundSet found = FindDataSets(archive).sets.at(0);
  auto failure = [&] {
    DataSet set;
    std::string why;
    if (ResolveDataSet(archive, found, set, why)) return std::string("taken");
    return why;
  };
  EXPECT_EQ(failure(), "taken");
  // Its NORV/ moved elsewhere in the archive and linked back: a link that stays inside.
  fs::rename(dir + "/NORV", root_ + "/archive/moved");
  fs::create_directory_symlink("../moved", dir + "/NORV");
  EXPECT_EQ(failure(), "taken");
  fs::create_symlink(root_ + "/outside/CSTAT.txt", dir + "/NORV/CSTAT.txt");
  EXPECT_EQ(failure(), "link outside the archive: NORV/CSTAT.txt");
  fs::remove(dir + "/NORV/CSTAT.txt");
  fs::rename(dir + "/NORV/VeltoOutC.txt", root_ + "/archive/VeltoOutC.txt");
  fs::create_symlink(root_ + "/outside/VeltoOutC.txt", dir + "/NORV/VeltoOutC.txt");
  EXPECT_EQ(failure(), "link outside the archive: NORV/VeltoOutC.txt");
  fs::remove(dir + "/NORV/VeltoOutC.txt");
  EXPECT_EQ(failure(), "no data set now: the input files are gone");
  fs::remove_all(dir);
  EXPECT_EQ(failure().rfind("cannot read " + dir + ": ", 0), 0u) << failure();
}

// The walk looks at `threads` directories at a time (by default as many as the processors this
// process may use, up to 4): each data set's `keep` waits until that many threads have come.
TEST_F(ReplayDiscovery, WalksOnAsManyThreadsAsAsked) {
  for (int i = 0; i < 16; ++i) {
    Make("archive/" + std::to_string(i), {"NORV/VeltoOutC.txt", "NORV/VeltoOutB.txt"});
  }
  Archive archive = OpenArchive({root_ + "/archive"}, false);
  cpu_set_t usable;
  ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
  const unsigned byDefault = std::min(static_cast<unsigned>(CPU_COUNT(&usable)), 4u);
  for (unsigned threads : {0u, 2u, 4u}) {
    const unsigned expected = threads == 0 ? byDefault : threads;
    std::mutex lock;
    std::condition_variable arrived;
    std::set<std::thread::id> seen;
    bool gaveUp = false;  // once one has waited in vain, the others do not wait as well
    Discovered found = FindDataSets(
        archive,
        [&](const std::string&) {
          std::unique_lock<std::mutex> hold(lock);
          seen.insert(std::this_thread::get_id());
          arrived.notify_all();
          if (!arrived.wait_for(hold, std::chrono::seconds(10),
                                [&] { return gaveUp || seen.size() >= expected; })) {
            gaveUp = true;
          }
          return true;
        },
        threads);
    EXPECT_EQ(found.sets.size(), 16u) << threads << " threads";
    EXPECT_EQ(seen.size(), expected) << threads << " threads";
    EXPECT_FALSE(gaveUp) << threads << " threads";
  }
}

}  // namespace
}  // namespace curves::replay
