#pragma once
// What a replay found, written three ways: a table for people, JSON for scripts and for merging
// the shards' reports, and JUnit XML for CI systems. A report records beside its data sets what
// a merge needs to know: which archive, which program, which shard, and whether it is complete.

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "replay/DataSet.h"
#include "replay/Shard.h"

namespace curves::replay {

struct Json;

struct ReportedSet {
  std::string path;
  Outcome outcome;
};

// The data sets of a report in their order, given one by one to the function it is called
// with; a writer may go through them more than once. Outcomes stream from the journal so, and
// need not all be held at once.
using ReportedSets = std::function<void(const std::function<void(const ReportedSet&)>&)>;

struct Counts {
  std::size_t total = 0;
  std::array<std::size_t, StatusCount> byStatus{};
  std::size_t Of(Status status) const { return byStatus[static_cast<std::size_t>(status)]; }
};
// `notListed`: data sets not run that no report names (those of a shard that never ran).
Counts CountOutcomes(const ReportedSets& sets, std::size_t notListed = 0);

// Identical and written pass; every other status does not.
bool Passes(Status status);

struct ReportInfo {
  bool complete = true;
  std::string signal;              // the request that stopped it ("SIGTERM"), if one did
  std::vector<std::string> roots;  // the DIRs, made absolute
  std::vector<std::string> dirs;   // the DIRs as given, which the paths of the data sets start with
  bool followLinks = false;        // the walk followed links out of the DIRs
  std::string archive;             // the archive's fingerprint, in hexadecimal
  std::string programPath, programVersion, programSha256;
  Shard shard;
  std::size_t archiveDatasets = 0;  // in the whole archive
  std::size_t shardDatasets = 0;    // in this shard
  std::string host;
  unsigned jobs = 0;        // runs at once asked for (-j, or the processors it may use)
  std::string start, end;  // UTC, as 2026-12-31T01:02:03Z
  double seconds = 0;
};

// One line about a data set that does not pass, for the table and the JUnit failure.
// Example: FD1.txt line 15: archived " 1.00000000000000E+0000,-2.50000000000000E+0000",
// new " 1.00000000000000E+0000,-2.50000000000001E+0000" (11 ulps)
std::string Describe(const Outcome& outcome);

// The counts by status (written and not run only where there are any), then every data set that
// does not pass, one line each.
void WriteSummary(std::ostream& out, const ReportedSets& sets, double seconds,
                  std::size_t notListed = 0);

// {"datasets": [...], "summary": {...}, then the fields of `info`}, one data set per line, with
// only the fields that apply.
void WriteJson(std::ostream& out, const ReportedSets& sets, const ReportInfo& info,
               std::size_t notListed = 0);

// Data sets not run that no report names, known only by their count: a testcase's name for
// them ("shard 2/4: 50 data sets not run") and why they are not named.
using Unlisted = std::vector<std::pair<std::string, std::string>>;

// One testsuite, one testcase per data set, a failure for every one that does not pass, a
// skipped for every one not run; and a skipped testcase for each group in `unlisted`.
void WriteJunit(std::ostream& out, const ReportedSets& sets, double seconds,
                const Unlisted& unlisted = {});

// A data set as a line of the JSON report (with its seconds, as the journal keeps it), and back;
// false with `error` for an object that is no such line.
std::string DataSetJson(const ReportedSet& set, bool withSeconds);
bool DataSetFromJson(const Json& json, ReportedSet& set, std::string& error);

// The fields of `info` as they stand in a report's top-level object (without its braces), and
// back from that object.
std::string InfoJson(const ReportInfo& info);
bool InfoFromJson(const Json& json, ReportInfo& info, std::string& error);

// The progress line (without the carriage return that starts it).
// Example: 120/240 data sets, 45.1/s, 0:03 left, 1 not identical
std::string ProgressLine(std::size_t done, std::size_t total, std::size_t notIdentical,
                         double seconds);

}  // namespace curves::replay
