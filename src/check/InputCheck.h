#pragma once
// What a run would make of its two input files. They are read with the run's own reader, in
// the run's order and statement by statement, so a finding is exactly what a run would meet;
// nothing is written and no result file is touched.

#include <string>
#include <vector>

#include "check/SourceText.h"

namespace curves::check {

enum class Severity { Warning, Error };

struct Finding {
  Severity severity;
  std::string file;  // the path a run opens
  bool placed;       // false: the file as a whole (it cannot be opened, say)
  Place place;
  std::string text;  // plain words, ending with what a run would report for an error
};

struct CheckResult {
  std::vector<Finding> findings;  // in file order; at most one error, the last
  bool runReadsBoth = false;      // no error: a run would read both files completely
};

// Reads the sample file and then, if a run would get that far, the reference file.
CheckResult CheckInputFiles();

}  // namespace curves::check
