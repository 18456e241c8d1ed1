#pragma once
// What a run would make of its two input files. They are read with the run's own reader, in
// the run's order and statement by statement, into a store of the checker's own, so a finding
// is exactly what a run would meet; nothing is written and no result file is touched.

#include <cstdint>
#include <string>
#include <vector>

#include "check/SourceText.h"
#include "run/RunData.h"
#include "run/RunDriver.h"
#include "runtime/OneBasedArray.h"

namespace curves::check {

enum class Severity { Note, Warning, Error };

struct Finding {
  Severity severity;
  std::string file;  // the path a run opens
  bool placed;       // false: the file as a whole (it cannot be opened, say)
  Place place;
  std::string text;  // plain words, ending with what a run would report for an error
};

struct CheckResult {
  std::vector<Finding> findings;  // in file order; at most one error, followed by its notes
  bool HasError() const;
  // Adds an error on the file as a whole or at a place; `announced` is the line a run's
  // report ends with, such as "File not found.".
  void Error(const char* file, const Place* place, const std::string& text,
             const std::string& announced);
};

// The inputs as a run stores them, with the line of each entry's x in its file.
// The run's state on which the checker makes the run's steps; its store is what the input
// files gave.
struct InputValues {
  RunState run;
  int64_t countLine;
  OneBasedArray<int64_t, SampleCapacity> sampleLine;
  OneBasedArray<int64_t, GridSize> gridLine;
};

// Reads the sample file and then, if a run would get that far, the reference file into
// `values`. True when a run reads both.
bool CheckInputFiles(InputValues& values, CheckResult& result);

// The second line of a failure report for a message: "File not found" gives "File not found.".
std::string ReportLine(const char* message);

}  // namespace curves::check
