/*
 * Joins the reports of an archive's shards into one list of data sets, one info and one exit
 * status. MergeReports loads each path, checks it against the first report read, and collects
 * notes on whatever keeps the shards from covering the archive once. Data sets that are only known
 * to be absent become shortfalls, which FindUnlistedSets tries to turn into names after all the
 * reports are read. The status is settled last, since a single note is enough to keep it from
 * being 0.
 */
#include "replay/Merge.h"

#include <algorithm>
#include <map>
#include <optional>

#include "replay/Journal.h"
#include "replay/MissingShards.h"

namespace curves::replay {

namespace {

std::string Roots(const ReportInfo& info) {
  std::string text;
  for (const std::string& root : info.roots) text += (text.empty() ? "" : " ") + root;
  return text;
}

std::string Program(const ReportInfo& info) {
  return info.programPath + " (" + info.programVersion + ", sha256 " + info.programSha256 + ")";
}

// Why `b` cannot be merged with `a`; "" when it can.
std::string Mismatch(const std::string& pathA, const ReportInfo& a, const std::string& pathB,
                     const ReportInfo& b) {
  const std::string both = pathA + " and " + pathB;
  if (a.archive != b.archive || a.archiveDatasets != b.archiveDatasets) {
    return both + " are reports of different archives: " + std::to_string(a.archiveDatasets) +
           " data sets under " + Roots(a) + ", " + std::to_string(b.archiveDatasets) +
           " under " + Roots(b);
  }
  if (a.programSha256 != b.programSha256 || a.programVersion != b.programVersion) {
    return both + " ran different programs: " + Program(a) + ", " + Program(b);
  }
  // A shard number means something only with its count: shard 2 of 3 and shard 2 of 4 are
  // different parts of the archive.
  if (a.shard.count != b.shard.count) {
    return both + " split the archive differently: into " + std::to_string(a.shard.count) +
           " and " + std::to_string(b.shard.count) + " shards";
  }
  return "";
}

}  // namespace

// The first refusal returns at once with status 2, whatever was merged before it. Shortfalls do
// not stop the merge; they leave a note and lead to status 1.
Merged MergeReports(const std::vector<std::string>& paths) {
  Merged merged;
  std::optional<std::string> firstPath;
  std::map<uint32_t, std::string> byShard;  // each shard's report, the first given
  std::vector<ReportInfo> merging;          // their infos, in the order given
  // The data sets no report names, by shard, to be found in the archive, and the note of each.
  std::vector<Shortfall> shortfalls;
  // Positions in `merged.notes`, kept because the end of each such note is written only after the
  // archive has been walked. Entry i of the three shortfall vectors belongs together.
  std::vector<std::size_t> shortfallNotes;
  std::vector<std::string> shortfallShards;  // "shard 2/4, 3/4"
  std::size_t inReports = 0;
  bool allComplete = true;
  double seconds = 0;
  for (const std::string& path : paths) {
    std::string error;
    std::optional<LoadedReport> report = LoadReport(path, error);
    if (!report) {
      if (!error.empty()) {
        merged.exitStatus = 2;
        merged.refusal = "cannot merge " + error;
        return merged;
      }
      merged.notes.push_back(path + " does not exist");
      continue;
    }
    const ReportInfo& info = report->info;
    if (!firstPath) {
      firstPath = path;
      // The first report read is the one the others are compared with. In this loop only its start
      // and end are changed, which Mismatch does not look at.
      merged.info = info;
    } else if (std::string why = Mismatch(*firstPath, merged.info, path, info); !why.empty()) {
      merged.exitStatus = 2;
      merged.refusal = "cannot merge: " + why;
      return merged;
    }
    const std::string shard = ShardName(info.shard.index, info.shard.count);
    // emplace leaves the first report in place. The second is skipped before its sets or counts
    // are added, so no data set is counted twice.
    if (auto [given, fresh] = byShard.emplace(info.shard.index, path); !fresh) {
      merged.notes.push_back("shard " + shard + " given twice: " + given->second + " and " +
                             path + " (the second left out)");
      continue;
    }
    // A shard of 50 data sets whose journal holds 47 gives a shortfall of 3.
    if (report->sets.size() < info.shardDatasets) {
      Shortfall shortfall{
          {info.shard.index}, info.shardDatasets - report->sets.size(), true, info.dirs, {}};
      // The names are copied here because the sets are moved out of the report at the end of this
      // pass.
      for (const ReportedSet& set : report->sets) shortfall.named.insert(set.path);
      shortfallNotes.push_back(merged.notes.size());
      shortfallShards.push_back("shard " + shard);
      merged.notes.push_back(
          "shard " + shard + ": " + std::to_string(shortfall.absent) +
          " data sets not run, not named in " + path +
          (report->fromJournal ? " (its run was killed: read from its journal)" : ""));
      shortfalls.push_back(std::move(shortfall));
    }
    merging.push_back(info);
    allComplete = allComplete && info.complete;
    // The longest shard's time, not the sum: shards of 40 and 55 seconds give 55.
    seconds = std::max(seconds, info.seconds);
    if (info.start < merged.info.start) merged.info.start = info.start;
    if (info.end > merged.info.end) merged.info.end = info.end;
    // Counts what the shard should hold, not what its report names. With an archive of 100 in two
    // shards of 50, one reporting 47 and one missing, the missing shard is 50 short and the other
    // 3, so nothing is counted twice.
    inReports += info.shardDatasets;
    for (ReportedSet& set : report->sets) merged.sets.push_back(std::move(set));
  }
  if (!firstPath) {
    merged.exitStatus = 2;
    merged.refusal = "no report to merge";
    return merged;
  }
  const uint32_t count = merged.info.shard.count;
  std::string missing;
  std::vector<uint32_t> missingShards;
  // Shards are numbered from 1 to `count`.
  for (uint32_t k = 1; k <= count; ++k) {
    if (byShard.count(k) != 0) continue;
    missing += (missing.empty() ? "" : ", ") + ShardName(k, count);
    missingShards.push_back(k);
  }
  if (!missing.empty()) {
    // The sizes are unsigned, so a plain subtraction would wrap to a huge number if the reports
    // claimed more than the archive holds.
    std::size_t absent =
        merged.info.archiveDatasets > inReports ? merged.info.archiveDatasets - inReports : 0;
    if (absent > 0) {
      shortfallNotes.push_back(merged.notes.size());
      shortfallShards.push_back("shard " + missing);
      // All missing shards share one shortfall, because without their reports only their total is
      // known.
      shortfalls.push_back(Shortfall{missingShards, absent, false, {}, {}});
    }
    merged.notes.push_back("no report of shard " + missing + ": " + std::to_string(absent) +
                           " data sets not run (the archive holds " +
                           std::to_string(merged.info.archiveDatasets) + ", the reports " +
                           std::to_string(inReports) + ")");
  }
  // Each data set that no report names listed by name, where the archive can be walked from
  // here; counted where not.
  if (!shortfalls.empty()) {
    // On success `unlisted.sets` runs parallel to `shortfalls`. When `why` is set nothing was
    // listed for any of them, and every shortfall is counted instead.
    UnlistedSets unlisted = FindUnlistedSets(merging, shortfalls);
    for (std::size_t i = 0; i < shortfalls.size(); ++i) {
      std::string& note = merged.notes[shortfallNotes[i]];
      if (!unlisted.why.empty()) {
        note += ", not listed: " + unlisted.why;
        merged.notListed += shortfalls[i].absent;
        merged.unlisted.emplace_back(
            shortfallShards[i] + ": " + std::to_string(shortfalls[i].absent) + " data sets not run",
            note);
        continue;
      }
      note += ", each listed as not run";
      for (ReportedSet& set : unlisted.sets[i]) merged.sets.push_back(std::move(set));
    }
  }
  // Stable, so data sets with equal paths stay in the order the reports were given.
  std::stable_sort(merged.sets.begin(), merged.sets.end(),
                   [](const ReportedSet& a, const ReportedSet& b) { return a.path < b.path; });

  // A note alone makes the merged report incomplete, even if each shard's own run was complete.
  // From here on the info describes the whole archive as shard 1 of 1.
  merged.info.complete = allComplete && merged.notes.empty();
  if (merged.info.complete) merged.info.signal.clear();
  merged.info.shard = Shard{1, 1};
  merged.info.shardDatasets = merged.info.archiveDatasets;
  merged.info.host.clear();  // many hosts, perhaps
  merged.info.jobs = 0;
  merged.info.seconds = seconds;
  bool allPass = std::all_of(merged.sets.begin(), merged.sets.end(),
                             [](const ReportedSet& set) { return Passes(set.outcome.status); });
  // all_of is true for an empty list, and a shard given twice can leave every listed set passing;
  // the notes are what hold the status at 1 then.
  merged.exitStatus = allPass && merged.notes.empty() && merged.notListed == 0 ? 0 : 1;
  return merged;
}

}  // namespace curves::replay
