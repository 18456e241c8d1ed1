#pragma once
// The data sets that no report names, found again in the archive, so that a merge can list each
// one as not run instead of only counting them: those of a shard that left no report, and those
// a shard's report leaves out (its replay was killed, and its journal is what it left). The
// archive is walked as the replay walked it (the same discovery, the same shard filter) from
// the roots the reports record, where they can be read from here; only the data sets of those
// shards are kept.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "replay/Reports.h"

namespace curves::replay {

// Data sets of the archive that the reports leave out, in some shards.
struct Shortfall {
  std::vector<uint32_t> shards;  // their numbers, of the reports' shard count
  std::size_t absent = 0;        // how many, by the reports' counts
  // Of a shard that left a report: its DIRs as given (the data sets' names start with them),
  // and the names it holds, which are not left out.
  bool reported = false;
  std::vector<std::string> dirs;
  std::set<std::string> named;
};

struct UnlistedSets {
  // By shortfall, each of its data sets, not run, named as its shard's replay names it (the
  // DIRs as that replay was given them, then the way down), in the order of the walk.
  std::vector<std::vector<ReportedSet>> sets;
  // Not empty when they cannot be listed: why not ("archive root R cannot be read: REASON",
  // "the archive changed since the replay: ...").
  std::string why;
};

// `reports`: the infos of the reports merged, in the order given; the roots of the first whose
// every root can be read are walked, and a shard without a report has its data sets named from
// that one's DIRs.
UnlistedSets FindUnlistedSets(const std::vector<ReportInfo>& reports,
                              const std::vector<Shortfall>& shortfalls);

}  // namespace curves::replay
