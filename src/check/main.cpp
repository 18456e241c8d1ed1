// curves-check: tells, before a run, whether it would complete and, if not, where it would
// stop: the input files read as a run reads them, the run's computation made in memory, and
// where the result files would go. Nothing is written.
//
//   curves-check [--dump] [DIRECTORY]     (DIRECTORY: where curves runs; default: here)
//
// Exit status 0 when a run would complete (warnings or not), 1 when it would stop, 2 for a
// command line it does not take.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "check/CheckCommandLine.h"
#include "check/Dump.h"
#include "check/InputCheck.h"
#include "check/RunCheck.h"
#include "runtime/NumericEnvironment.h"

#ifndef CURVES_VERSION
#error "CURVES_VERSION must be defined by the build (the project's version)"
#endif

namespace {

int Refuse(const std::string& why) {
  std::fprintf(stderr, "curves-check: %s\nTry 'curves-check --help'.\n", why.c_str());
  return 2;
}

void Print(std::FILE* out, const curves::check::Finding& finding) {
  using curves::check::Severity;
  const char* kind = finding.severity == Severity::Error     ? "error"
                     : finding.severity == Severity::Warning ? "warning"
                                                             : "note";
  std::string place;
  if (finding.placed) {
    place = ":" + std::to_string(finding.place.line);
    if (finding.place.column > 0) place += ":" + std::to_string(finding.place.column);
  }
  std::fprintf(out, "%s%s: %s: %s\n", finding.file.c_str(), place.c_str(), kind,
               finding.text.c_str());
}

// The checker's store, as a run's: static, zero-filled.
curves::check::InputValues values{};

}  // namespace

int main(int argc, char** argv) {
  using namespace curves::check;
  const ParsedCheckCommandLine parsed =
      ParseCheckCommandLine(std::vector<std::string>(argv + 1, argv + argc), FixedDataDirectory);
  if (!parsed.error.empty()) return Refuse(parsed.error);
  const CheckOptions& options = parsed.options;
  if (options.help) {
    std::fputs(CheckUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::fputs("curves-check " CURVES_VERSION "\n", stdout);
    return 0;
  }
  const bool dump = options.dump;
  if (options.directory) {
    std::error_code error;
    std::filesystem::current_path(*options.directory, error);
    if (error) {
      return Refuse("cannot go to '" + *options.directory + "': " + error.message());
    }
  }

  // The reader's and the computation's arithmetic must be the run's, to the last bit.
  curves::InitNumericEnvironment();
  curves::check::CheckResult result;
  const bool completes =
      curves::check::CheckInputFiles(values, result) &&
      curves::check::CheckComputation(values, result, dump ? &curves::check::DumpSink() : nullptr);
  if (completes && dump) curves::check::DumpInputs(values);

  std::FILE* out = dump ? stderr : stdout;
  int warnings = 0;
  for (const curves::check::Finding& finding : result.findings) {
    if (finding.severity == curves::check::Severity::Warning) ++warnings;
    Print(out, finding);
  }
  if (completes) {
    std::fprintf(out, "curves-check: a run completes (%d warning%s)\n", warnings,
                 warnings == 1 ? "" : "s");
    return 0;
  }
  std::fprintf(out, "curves-check: a run stops at the error above\n");
  return 1;
}
