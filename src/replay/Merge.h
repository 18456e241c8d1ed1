#pragma once
// The shards' reports put back together into the verdict one machine would give, and what keeps
// them from adding up named: shards missing or given twice, data sets not run.

#include <string>
#include <vector>

#include "replay/Reports.h"

namespace curves::replay {

struct Merged {
  // 0: every data set of the archive checked once, and all pass; 1: any does not, or the reports
  // do not cover the archive once; 2: `refusal` says why there is no verdict at all.
  int exitStatus = 0;
  std::string refusal;
  std::vector<std::string> notes;  // each shortfall of the reports, one line each
  // Every data set the reports name, and those of missing shards found in the archive, in the
  // order of paths.
  std::vector<ReportedSet> sets;
  // Data sets no report names, known only by their count, in total and by group.
  std::size_t notListed = 0;
  Unlisted unlisted;
  ReportInfo info;                 // of the whole archive: shard 1/1, complete or not
};

// Reads and merges the reports at `paths` (a report's journal stands in for it where its run was
// killed). A path where nothing exists is a shard that never ran, not an error. The reports must
// be of one archive, one program and one count of shards. A shard without a report has its data
// sets listed as not run where the archive can be walked from here, and counted where not.
Merged MergeReports(const std::vector<std::string>& paths);

}  // namespace curves::replay
