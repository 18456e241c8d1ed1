#pragma once
// The reports on disk. While a replay runs, its outcomes go to a journal as they arrive: a
// first line with the report's info, then a line for each data set, each handed to the system
// as it is written, so that a process killed at any moment (SIGKILL too) leaves every outcome
// recorded before it. The final reports are written from it, each atomically (a file of its
// own, then renamed over the old one), so that a stopped replay never leaves a report half
// written or emptied. The journal of --report FILE is FILE.journal; it is removed once the
// report is in place.

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "replay/Reports.h"

namespace curves::replay {

class Journal {
 public:
  // Makes the journal for `sets` data sets under a name of its own beside `path`; Begin puts it
  // at `path`, replacing the one there, once the outcomes carried over are recorded in it.
  // Throws std::runtime_error.
  Journal(std::string path, const ReportInfo& info, std::size_t sets);
  void Begin();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // The outcome of the data set at `index`; false when it cannot be written.
  bool Record(std::size_t index, const ReportedSet& set);
  bool Has(std::size_t index) const { return offsets_[index] != None; }

  // Every data set in the order of their index, read back from the journal; one without an
  // outcome is "not run", at the path that `pathOf` gives.
  ReportedSets InOrder(std::function<std::string(std::size_t)> pathOf) const;

  const std::string& Path() const { return path_; }
  void Remove();

 private:
  static constexpr uint64_t None = ~uint64_t{0};
  std::string path_;
  std::ofstream out_;
  uint64_t written_ = 0;
  std::vector<uint64_t> offsets_;  // where each data set's line starts; None: not yet
};

// Writes `path` through `path`.partial and a rename. "" when done, or why not.
std::string WriteAtomically(const std::string& path,
                            const std::function<void(std::ostream&)>& write);

// A report as read back: its info and its data sets.
struct LoadedReport {
  ReportInfo info;
  std::vector<ReportedSet> sets;
  bool fromJournal = false;  // the report's run was killed, and its journal is what it left
};

// Reads the report at `path`, or the journal it left beside it when that is of a later run (or
// the report is absent). Nothing with `error` empty when neither exists; nothing with `error`
// saying why when what is there is no report.
std::optional<LoadedReport> LoadReport(const std::string& path, std::string& error);

// The journal beside a report.
std::string JournalPath(const std::string& report);

}  // namespace curves::replay
