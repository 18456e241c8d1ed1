#pragma once
// The data sets of shards that left no report, found again in the archive, so that a merge can
// list each one as not run instead of only counting them. The archive is walked as the replay
// walked it (the same discovery, the same shard filter) from the roots the reports record,
// where they can be read from here; only the missing shards' data sets are kept.

#include <cstdint>
#include <string>
#include <vector>

#include "replay/Reports.h"

namespace curves::replay {

struct MissingShardSets {
  // Each data set of the missing shards, not run, named as its shard's replay would have named
  // it (the DIRs as the report gives them, then the way down), in the order of the walk.
  std::vector<ReportedSet> sets;
  // Not empty when they cannot be listed: why not ("archive root R cannot be read: REASON",
  // "the archive changed since the replay: ...").
  std::string why;
};

// `reports`: the infos of the reports merged, in the order given; the roots of the first whose
// every root can be read are walked. `missing`: the numbers of the shards without a report, of
// the reports' shard count. `absent`: how many data sets the reports leave out, which the walk
// must find in those shards.
MissingShardSets FindMissingShardSets(const std::vector<ReportInfo>& reports,
                                      const std::vector<uint32_t>& missing, std::size_t absent);

}  // namespace curves::replay
