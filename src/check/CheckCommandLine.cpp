/*
 * Turns the arguments of curves-check into options or a single usage error, and holds the usage
 * text. The arguments are taken in order and each one changes the options at once, so what came
 * before an early return stays set: "--dump --help" comes back with both flags true. An error
 * likewise leaves the options filled in, so error has to be looked at before they are used.
 */
#include "check/CheckCommandLine.h"

namespace curves::check {

const char CheckUsage[] =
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

ParsedCheckCommandLine ParseCheckCommandLine(const std::vector<std::string>& arguments,
                                             bool fixedDirectory) {
  ParsedCheckCommandLine parsed;
  CheckOptions& options = parsed.options;
  for (const std::string& argument : arguments) {
    if (argument == "--help") {
      options.help = true;
      return parsed;
    }
    if (argument == "--version") {
      options.version = true;
      return parsed;
    }
    // Goes on with the loop, so --dump may stand before or after the directory, and repeating it
    // changes nothing.
    if (argument == "--dump") {
      options.dump = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      // A lone "-" has size 1 and is not refused here: it is taken as a directory name.
      parsed.error = "unknown option '" + argument + "'";
      return parsed;
    } else if (options.directory) {
      parsed.error = "one directory only: '" + *options.directory + "' and '" + argument + "'";
      return parsed;
    } else {
      // An empty argument lands here too. The optional then holds a value, so a second directory
      // after it is still refused.
      options.directory = argument;
    }
  }
  // Tested after the loop, so --help or --version behind a directory still wins in a build with a
  // fixed data directory.
  if (options.directory && fixedDirectory) {
    parsed.error = std::string("this build reads and writes ") + CURVES_DATA_DIR +
                   " wherever it starts: no directory is taken";
  }
  return parsed;
}

}  // namespace curves::check
