#pragma once
// The two things curves-replay does, each a sequence of named steps: a replay of the DIRs, and
// the merge of shards' reports. Each returns the exit status.

#include "replay/ReplayCommandLine.h"
#include "replay/Reports.h"

namespace curves::replay {

inline constexpr int ExitUsage = 2;

// `self`: the path of curves-replay, beside which the program is looked for by default.
int ReplayCommand(const ReplayOptions& options, const std::string& self);
int MergeCommand(const ReplayOptions& options);

// Writes the JSON and JUnit reports asked for, each atomically; false (said on standard error)
// when one cannot be written.
bool WriteReports(const ReplayOptions& options, const ReportedSets& sets, const ReportInfo& info,
                  std::size_t notListed, const Unlisted& unlisted = {});

}  // namespace curves::replay
