#include "replay/MissingShards.h"

#include <algorithm>
#include <filesystem>

#include "replay/Discovery.h"

namespace curves::replay {

namespace fs = std::filesystem;

namespace {

// Why a recorded root cannot be walked from here (moved, unmounted, on another machine); "".
std::string Unreadable(const std::string& root) {
  std::error_code error;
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

MissingShardSets FindMissingShardSets(const std::vector<ReportInfo>& reports,
                                      const std::vector<uint32_t>& missing, std::size_t absent) {
  MissingShardSets result;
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
    if (result.why.empty()) result.why = why;
  }
  if (walked == nullptr) {
    if (result.why.empty()) result.why = "the reports record no archive root";
    return result;
  }
  result.why.clear();

  Archive archive;
  try {
    archive = OpenArchive(walked->roots, walked->followLinks);
  } catch (const DiscoveryError& e) {
    result.why = e.what();
    return result;
  }
  const uint32_t count = walked->shard.count;
  Discovered found = FindDataSets(archive, [&](const std::string& relative) {
    return std::find(missing.begin(), missing.end(), ShardOf(relative, count)) != missing.end();
  });
  const std::string roots = Joined(walked->roots);
  if (found.archiveCount != walked->archiveDatasets ||
      FingerprintText(found.fingerprint) != walked->archive) {
    result.why = "the archive changed since the replay: " + roots + " now holds " +
                 std::to_string(found.archiveCount) + " data sets" +
                 (found.archiveCount == walked->archiveDatasets ? " (others than it held)" : "") +
                 ", the reports " + std::to_string(walked->archiveDatasets);
    return result;
  }
  if (found.sets.size() != absent) {
    result.why = roots + " holds " + std::to_string(found.sets.size()) +
                 " data sets of the missing shards, the reports leave out " +
                 std::to_string(absent);
    return result;
  }
  // Named from the DIRs as that replay was given them, as the missing shard's replay, started
  // the same way, would have named them.
  if (walked->dirs.size() == archive.dirs.size()) archive.dirs = walked->dirs;
  for (const FoundSet& set : found.sets) {
    const uint32_t shard = ShardOf(set.relative, count);
    ReportedSet named{DataSetPath(archive, set), Outcome{}};
    named.outcome.status = Status::NotRun;
    named.outcome.message =
        "no report of its shard " + std::to_string(shard) + "/" + std::to_string(count);
    result.sets.push_back(std::move(named));
  }
  return result;
}

}  // namespace curves::replay
