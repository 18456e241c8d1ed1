/*
 * Turns the argument list into ReplayOptions in one pass from left to right. An argument is taken
 * as a directory, a flag or an option with a value, whose name is checked before its value is
 * looked for. The first bad argument stops the pass and leaves its message in `error`, with the
 * options read so far still filled in; a repeated option keeps its last value.
 */
#include "replay/ReplayCommandLine.h"

namespace curves::replay {

const char ReplayUsage[] =
    "usage: curves-replay [-j N] [--program PATH] [--report FILE.json] [--junit FILE.xml]\n"
    "                     [--shard K/N] DIR...\n"
    "Replays every data set under the DIRs (a directory with NORV/VeltoOutC.txt and\n"
    "NORV/VeltoOutB.txt, or with the two files themselves) and compares the result files\n"
    "with the archived ones, byte for byte. Exit status 0 when every data set is identical,\n"
    "1 when any is not, 2 for a usage error or a DIR that cannot be read.\n";

namespace {

// Four digits at most keep the value within 9999, so the sum cannot overflow. Leading zeros pass
// ("0008" is 8), while "0" is refused.
std::optional<unsigned> ParseJobs(const std::string& text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0) return std::nullopt;
  return value;
}

}  // namespace

ParsedCommandLine ParseReplayCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  ReplayOptions& options = parsed.options;
  bool onlyDirs = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An empty argument and a lone "-" count as directories too, as does everything after "--".
    if (onlyDirs || argument.empty() || argument[0] != '-' || argument == "-") {
      options.dirs.push_back(argument);
      continue;
    }
    if (argument == "--") {
      onlyDirs = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      options.help = true;
      continue;
    }
    if (argument == "--version") {
      options.version = true;
      continue;
    }
    // The option's name and its value, given after "=", glued to -j, or as the next argument.
    std::string name = argument;
    // Absent and empty differ: "--report" takes the next argument, while "--report=" has an empty
    // value and is refused below.
    std::optional<std::string> value;
    // The split is at the first "=", so "--report=a=b.json" names the file "a=b.json". "-j=4" is
    // not split here: it counts as glued, and ParseJobs refuses "=4".
    if (std::size_t equals = argument.find('=');
        argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    } else if (argument.rfind("-j", 0) == 0 && argument.size() > 2) {
      name = "-j";
      value = argument.substr(2);
    }
    if (name != "-j" && name != "--jobs" && name != "--program" && name != "--report" &&
        name != "--junit" && name != "--shard") {
      parsed.error = "unknown option " + argument;
      return parsed;
    }
    if (!value) {
      if (i + 1 == arguments.size()) {
        parsed.error = name + " needs a value";
        return parsed;
      }
      // The next argument is taken whatever it looks like, even with a leading "-"; the increment
      // keeps the loop from reading it again.
      value = arguments[++i];
    }
    if (name == "-j" || name == "--jobs") {
      std::optional<unsigned> jobs = ParseJobs(*value);
      if (!jobs) {
        parsed.error = "-j wants a number of processes from 1 to 9999, not \"" + *value + "\"";
        return parsed;
      }
      options.jobs = *jobs;
    } else if (name == "--shard") {
      options.shard = ParseShard(*value);
      if (!options.shard) {
        parsed.error = "--shard wants K/N with 1 <= K <= N, not \"" + *value + "\"";
        return parsed;
      }
    } else if (value->empty()) {
      parsed.error = name + " needs a value";
      return parsed;
    } else if (name == "--program") {
      options.program = *value;
    } else if (name == "--report") {
      options.report = *value;
    } else {
      options.junit = *value;
    }
  }
  // Help and version need no directory, but a malformed option beside them is still an error.
  if (!options.help && !options.version && options.dirs.empty()) {
    parsed.error = "no DIR given";
  }
  return parsed;
}

}  // namespace curves::replay
