// curves-check: tells, before a run, whether it would complete and, if not, where it would
// stop: the input files read as a run reads them, the run's computation made in memory, and
// where the result files would go. Nothing is written.
//
//   curves-check [--dump] [DIRECTORY]     (DIRECTORY: where curves runs; default: here)
//
// Exit status 0 when a run would complete (warnings or not), 1 when it would stop, 2 for a
// command line it does not take.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "check/Dump.h"
#include "check/InputCheck.h"
#include "check/RunCheck.h"
#include "platform/DataDirectory.h"
#include "runtime/NumericEnvironment.h"

#ifndef CURVES_VERSION
#error "CURVES_VERSION must be defined by the build (the project's version)"
#endif

namespace {

constexpr char Usage[] =
    "Usage: curves-check [--dump] [DIRECTORY]\n"
    "       curves-check --version | --help\n"
    "\n"
    "Tells whether a run of curves started in DIRECTORY (default: the working directory)\n"
    "would complete, and if not, where it would stop. Reads the input files\n"
    "  " CURVES_DATA_DIR "VeltoOutC.txt and " CURVES_DATA_DIR
    "VeltoOutB.txt\n"
    "exactly as a run reads them, makes the run's whole computation in memory and looks at\n"
    "where the result files would be written; it writes nothing. Each finding names the file,\n"
    "the line and what a run would make of it; an error ends with the run's own message.\n"
    "\n"
    "  --dump     on success, print the values read and the bytes of the four result files\n"
    "             a run would write (for tools such as plot-results); findings go to stderr\n"
    "\n"
    "Exit status: 0 when a run would complete (warnings or not), 1 when it would stop,\n"
    "2 for a command line it does not take. See the manual page curves-check(1).\n";

// The data directory of this build is absolute (C:\NORV\): a directory argument is not used.
constexpr bool FixedDirectory = CURVES_DATA_DIR[0] == '/' || CURVES_DATA_DIR[1] == ':';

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
  bool dump = false;
  const char* directory = nullptr;
  for (int k = 1; k < argc; ++k) {
    const char* argument = argv[k];
    if (std::strcmp(argument, "--help") == 0) {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (std::strcmp(argument, "--version") == 0) {
      std::fputs("curves-check " CURVES_VERSION "\n", stdout);
      return 0;
    }
    if (std::strcmp(argument, "--dump") == 0) {
      dump = true;
    } else if (argument[0] == '-' && argument[1] != '\0') {
      return Refuse(std::string("unknown option '") + argument + "'");
    } else if (directory != nullptr) {
      return Refuse(std::string("one directory only: '") + directory + "' and '" + argument + "'");
    } else {
      directory = argument;
    }
  }
  if (directory != nullptr) {
    if (FixedDirectory) {
      return Refuse(std::string("this build reads and writes ") + CURVES_DATA_DIR +
                    " wherever it starts: no directory is taken");
    }
    std::error_code error;
    std::filesystem::current_path(directory, error);
    if (error) return Refuse(std::string("cannot go to '") + directory + "': " + error.message());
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
