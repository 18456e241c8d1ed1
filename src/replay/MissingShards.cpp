/*
 * Walks the archive again to name the data sets that the reports only count as absent.
 * FindUnlistedSets picks the first report whose roots can all be read, walks them with a filter on
 * the shards that fall short, and drops the sets already named. The result is all or nothing: the
 * archive must match the reports' count and fingerprint, and each shortfall must come out at its
 * expected number, or `why` is set and no sets are returned.
 */
#include "replay/MissingShards.h"

#include <filesystem>

#include "replay/Discovery.h"

namespace curves::replay {

namespace fs = std::filesystem;

namespace {

// Why a recorded root cannot be walked from here (moved, unmounted, on another machine); "".
std::string Unreadable(const std::string& root) {
  std::error_code error;
  // Opening the listing tests that the directory can be read, which a check that it exists would
  // not.
  fs::directory_iterator listing(root, error);
  if (!error) return "";
  return "archive root " + root + " cannot be read: " + error.message();
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : " ") + part;
  return text;
}

}  // namespace

UnlistedSets FindUnlistedSets(const std::vector<ReportInfo>& reports,
                              const std::vector<Shortfall>& shortfalls) {
  UnlistedSets result;
  const ReportInfo* walked = nullptr;
  for (const ReportInfo& info : reports) {
    if (info.roots.empty()) continue;
    std::string why;
    for (const std::string& root : info.roots) {
      if (why.empty()) why = Unreadable(root);
    }
    if (why.empty()) {
      walked = &info;
      break;
    }
    // Only the first reason is kept, for the case that no report has readable roots.
    if (result.why.empty()) result.why = why;
  }
  if (walked == nullptr) {
    if (result.why.empty()) result.why = "the reports record no archive root";
    return result;
  }
  // An earlier report may have left a reason before a later one proved walkable; MergeReports
  // would take it for a failure.
  result.why.clear();

  Archive archive;
  try {
    archive = OpenArchive(walked->roots, walked->followLinks);
  } catch (const DiscoveryError& e) {
    result.why = e.what();
    return result;
  }
  // Each shard's shortfall, by its number; -1 for the shards the reports cover.
  const uint32_t count = walked->shard.count;
  // One entry more than there are shards, as they are numbered from 1: for 4 shards, entries 1 to
  // 4 are used and 0 stays -1.
  std::vector<int> shortfallOf(count + 1, -1);
  for (std::size_t i = 0; i < shortfalls.size(); ++i) {
    for (uint32_t shard : shortfalls[i].shards) shortfallOf[shard] = static_cast<int>(i);
  }
  Discovered found = FindDataSets(archive, [&](const std::string& relative) {
    return shortfallOf[ShardOf(relative, count)] >= 0;
  });
  const std::string roots = Joined(walked->roots);
  // The count alone is not enough: one data set removed and another added leave it the same, but
  // change the fingerprint.
  if (found.archiveCount != walked->archiveDatasets ||
      FingerprintText(found.fingerprint) != walked->archive) {
    result.why = "the archive changed since the replay: " + roots + " now holds " +
                 std::to_string(found.archiveCount) + " data sets" +
                 (found.archiveCount == walked->archiveDatasets ? " (others than it held)" : "") +
                 ", the reports " + std::to_string(walked->archiveDatasets);
    return result;
  }

  // Named from the DIRs as the shard's replay was given them; a shard that never ran, as the
  // walked report's replay was (the shards of a job are started alike).
  std::vector<Archive> naming(shortfalls.size(), archive);
  for (std::size_t i = 0; i < shortfalls.size(); ++i) {
    const std::vector<std::string>& dirs =
        shortfalls[i].reported ? shortfalls[i].dirs : walked->dirs;
    // DIRs of another number cannot be paired with those of the walked archive, which then keeps
    // its own.
    if (dirs.size() == archive.dirs.size()) naming[i].dirs = dirs;
  }
  result.sets.resize(shortfalls.size());
  for (const FoundSet& set : found.sets) {
    const uint32_t shard = ShardOf(set.relative, count);
    // Not negative: the filter given to FindDataSets let through only shards that have a
    // shortfall.
    const auto i = static_cast<std::size_t>(shortfallOf[shard]);
    ReportedSet unlisted{DataSetPath(naming[i], set), Outcome{}};
    // Compared as text, so a set is recognised only if it is named with the DIRs that its shard's
    // replay was given.
    if (shortfalls[i].named.count(unlisted.path) != 0) continue;
    const std::string name = ShardName(shard, count);
    unlisted.outcome.status = Status::NotRun;
    unlisted.outcome.message = shortfalls[i].reported
                                   ? "not named in the report of its shard " + name
                                   : "no report of its shard " + name;
    result.sets[i].push_back(std::move(unlisted));
  }
  for (std::size_t i = 0; i < shortfalls.size(); ++i) {
    // If a report leaves out 3 sets and the walk finds 4, some name did not match, and listing
    // them could show a checked set as not run. The lists of all shortfalls are then dropped, and
    // the caller falls back to counts.
    if (result.sets[i].size() == shortfalls[i].absent) continue;
    std::string shards;
    for (uint32_t shard : shortfalls[i].shards) {
      shards += (shards.empty() ? "" : ", ") + ShardName(shard, count);
    }
    result.why = roots + " holds " + std::to_string(result.sets[i].size()) +
                 " data sets of shard " + shards + " that no report names, the reports leave out " +
                 std::to_string(shortfalls[i].absent);
    result.sets.clear();
    return result;
  }
  return result;
}

}  // namespace curves::replay
