// curves-replay merge: the shards' reports read, checked against each other, and given as the
// verdict of one machine.

#include <iostream>

#include "replay/Commands.h"
#include "replay/Journal.h"
#include "replay/Merge.h"

namespace curves::replay {

// `options.dirs` holds the paths of the reports here. The status that MergeReports gives a refusal
// is compared with ExitUsage, so the two must stay equal.
int MergeCommand(const ReplayOptions& options) {
  Merged merged = MergeReports(options.dirs);
  if (merged.exitStatus == ExitUsage) {
    std::cerr << "curves-replay: " << merged.refusal << '\n';
    return ExitUsage;
  }
  // Has the same shape as the function from Journal::InOrder, so the writers work on either. It
  // refers to `merged` and can be run again for each output.
  ReportedSets sets = [&](const std::function<void(const ReportedSet&)>& each) {
    for (const ReportedSet& set : merged.sets) each(set);
  };
  WriteSummary(std::cout, sets, merged.info.seconds, merged.notListed);
  for (const std::string& note : merged.notes) std::cout << "not merged: " << note << '\n';
  std::cout.flush();
  // A report that cannot be written overrides the verdict.
  if (!WriteReports(options, sets, merged.info, merged.notListed, merged.unlisted)) {
    return ExitUsage;
  }
  return merged.exitStatus;
}

// An empty path means that report was not asked for. A failure of the first does not stop the
// second; either one makes the result false.
bool WriteReports(const ReplayOptions& options, const ReportedSets& sets, const ReportInfo& info,
                  std::size_t notListed, const Unlisted& unlisted) {
  bool written = true;
  auto write = [&](const std::string& path, const std::function<void(std::ostream&)>& how) {
    if (path.empty()) return;
    std::string error = WriteAtomically(path, how);
    if (error.empty()) return;
    std::cerr << "curves-replay: " << error << '\n';
    written = false;
  };
  write(options.report, [&](std::ostream& out) { WriteJson(out, sets, info, notListed); });
  write(options.junit, [&](std::ostream& out) { WriteJunit(out, sets, info.seconds, unlisted); });
  return written;
}

}  // namespace curves::replay
