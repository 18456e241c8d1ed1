#pragma once
// What a replay found, written three ways: a table for people, JSON for scripts (the shards'
// reports merge by concatenating their "datasets"), and JUnit XML for CI systems.

#include <ostream>
#include <string>
#include <vector>

#include "replay/DataSet.h"

namespace curves::replay {

struct Counts {
  std::size_t total = 0, identical = 0, differs = 0, missing = 0, failed = 0;
};
Counts CountOutcomes(const std::vector<Outcome>& outcomes);

// One line about a data set that is not identical, for the table and the JUnit failure.
// Example: FD1.txt line 15: archived " 1.00000000000000E+0000,-2.50000000000000E+0000",
// new " 1.00000000000000E+0000,-2.50000000000001E+0000" (11 ulps)
std::string Describe(const Outcome& outcome);

// The counts by status, then every data set that is not identical, one line each.
void WriteSummary(std::ostream& out, const std::vector<DataSet>& sets,
                  const std::vector<Outcome>& outcomes, double seconds);

// {"datasets": [...], "summary": {...}}, one data set per line, with only the fields that apply.
void WriteJson(std::ostream& out, const std::vector<DataSet>& sets,
               const std::vector<Outcome>& outcomes);

// One testsuite, one testcase per data set, a failure for every one that is not identical.
void WriteJunit(std::ostream& out, const std::vector<DataSet>& sets,
                const std::vector<Outcome>& outcomes, double seconds);

// The progress line (without the carriage return that starts it).
// Example: 120/240 data sets, 45.1/s, 0:03 left, 1 not identical
std::string ProgressLine(std::size_t done, std::size_t total, std::size_t notIdentical,
                         double seconds);

}  // namespace curves::replay
