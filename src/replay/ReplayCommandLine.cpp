/*
 * Turns the arguments of curves-replay into a set of options or one error text, and holds the
 * usage text. The arguments are walked once from left to right: directories are collected,
 * switches set a flag, and every other option is split into a name and a value before the value is
 * checked and stored. A bad option or value ends the walk at once, so the options are then only
 * partly filled and the error has to be looked at first. Demands that depend on several options
 * together are checked after the walk, since the order of options is free.
 */
#include "replay/ReplayCommandLine.h"

namespace curves::replay {

const char ReplayUsage[] =
    "usage: curves-replay [-j N] [--program PATH] [--report FILE.json] [--junit FILE.xml]\n"
    "                     [--shard K/N] [--timeout SECONDS] [--output DIR] [--resume]\n"
    "                     [--follow-links] DIR...\n"
    "       curves-replay merge REPORT.json... [--report ALL.json] [--junit ALL.xml]\n"
    "Replays every data set under the DIRs (a directory with NORV/VeltoOutC.txt and\n"
    "NORV/VeltoOutB.txt, or with the two files themselves) and compares the result files\n"
    "with the archived ones, byte for byte. Exit status 0 when every data set is identical\n"
    "(or written), 1 when any is not, 2 for a usage error or when no data set is found,\n"
    "128 + the signal's number when a signal stopped it. merge gives the verdict of the\n"
    "shards' reports.\n";

namespace {

// A whole number from 1 with at most `digits` digits.
std::optional<unsigned> ParseCount(const std::string& text, std::size_t digits) {
  // The digit limit also keeps the sum below from overflowing: callers pass 4 or 6, so the value
  // is at most 999999. Leading zeros count towards it: with 4, "0012" gives 12 and "00012" is
  // refused.
  if (text.empty() || text.size() > digits) return std::nullopt;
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
  std::size_t first = 0;
  // Only the very first argument selects merging; later on, "merge" is taken as a directory.
  if (!arguments.empty() && arguments[0] == "merge") {
    options.merge = true;
    first = 1;
  }
  for (std::size_t i = first; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An empty argument or a lone "-" is no option and goes in with the directories.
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
    if ((argument == "--resume" || argument == "--follow-links") && !options.merge) {
      (argument == "--resume" ? options.resume : options.followLinks) = true;
      continue;
    }
    // The option's name and its value, given after "=", glued to -j, or as the next argument.
    std::string name = argument;
    std::optional<std::string> value;
    // The first "=" splits, so a value may hold more of them: "--report=a=b.json" gives "--report"
    // and "a=b.json". "-j8" gives "-j" and "8".
    if (std::size_t equals = argument.find('=');
        argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    } else if (argument.rfind("-j", 0) == 0 && argument.size() > 2) {
      name = "-j";
      value = argument.substr(2);
    }
    const bool known = name == "--report" || name == "--junit" ||
                       (!options.merge && (name == "-j" || name == "--jobs" ||
                                           name == "--program" || name == "--shard" ||
                                           name == "--timeout" || name == "--output"));
    if (!known) {
      parsed.error = "unknown option " + argument;
      return parsed;
    }
    if (!value) {
      if (i + 1 == arguments.size()) {
        parsed.error = name + " needs a value";
        return parsed;
      }
      // The next argument is consumed whatever it looks like, even with a leading dash: "--report
      // --resume" names a report "--resume" and does not resume.
      value = arguments[++i];
    }
    if (name == "-j" || name == "--jobs") {
      std::optional<unsigned> jobs = ParseCount(*value, 4);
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
    } else if (name == "--timeout") {
      std::optional<unsigned> seconds = ParseCount(*value, 6);
      if (!seconds) {
        parsed.error = "--timeout wants whole seconds from 1 to 999999, not \"" + *value + "\"";
        return parsed;
      }
      options.timeoutSeconds = *seconds;
    } else if (value->empty()) {
      parsed.error = name + " needs a value";
      return parsed;
    } else if (name == "--program") {
      options.program = *value;
    } else if (name == "--report") {
      options.report = *value;
    } else if (name == "--output") {
      options.output = *value;
    } else {
      // Only --junit is left here, as the check for known names has turned away the rest. A new
      // option that takes a value needs both an entry there and a branch above.
      options.junit = *value;
    }
  }
  // When merging, this list holds the report files instead of directories.
  if (!options.help && !options.version && options.dirs.empty()) {
    parsed.error = options.merge ? "no REPORT.json given" : "no DIR given";
  } else if (options.resume && options.output.empty() && options.report.empty()) {
    parsed.error = "--resume needs --output or --report, where the outcomes are recorded";
  }
  return parsed;
}

}  // namespace curves::replay
