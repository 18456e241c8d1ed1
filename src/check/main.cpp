// curves-check: tells, before a run, where its input files would stop or surprise it.
//
//   curves-check        (in the directory where curves runs)
//
// Exit status 0 when a run would read both input files (warnings or not), 1 otherwise.

#include <cstdio>

#include "check/InputCheck.h"
#include "runtime/NumericEnvironment.h"

int main() {
  // The reader's arithmetic must be the run's, to the last bit.
  curves::InitNumericEnvironment();
  const curves::check::CheckResult result = curves::check::CheckInputFiles();
  int warnings = 0;
  for (const curves::check::Finding& finding : result.findings) {
    const bool error = finding.severity == curves::check::Severity::Error;
    if (!error) ++warnings;
    if (finding.placed) {
      std::printf("%s:%lld:%lld: %s: %s\n", finding.file.c_str(),
                  static_cast<long long>(finding.place.line),
                  static_cast<long long>(finding.place.column), error ? "error" : "warning",
                  finding.text.c_str());
    } else {
      std::printf("%s: %s: %s\n", finding.file.c_str(), error ? "error" : "warning",
                  finding.text.c_str());
    }
  }
  if (result.runReadsBoth) {
    std::printf("curves-check: a run reads both input files (%d warning%s)\n", warnings,
                warnings == 1 ? "" : "s");
    return 0;
  }
  std::printf("curves-check: a run stops at the error above\n");
  return 1;
}
