#pragma once
// The command line of curves-replay:
//   curves-replay [-j N] [--program PATH] [--report FILE.json] [--junit FILE.xml]
//                 [--shard K/N] [--timeout SECONDS] [--output DIR] [--resume]
//                 [--follow-links] DIR...
//   curves-replay merge REPORT.json... [--report ALL.json] [--junit ALL.xml]
// An option's value follows it as the next argument, or after "=" (--report=r.json, -j8).

#include <optional>
#include <string>
#include <vector>

#include "replay/Shard.h"

namespace curves::replay {

struct ReplayOptions {
  bool merge = false;   // merge: `dirs` are the reports to merge
  unsigned jobs = 0;    // 0: as many processors as this process may use
  std::string program;  // empty: curves beside curves-replay
  std::string report;
  std::string junit;
  std::optional<Shard> shard;
  double timeoutSeconds = 300;  // for each run
  std::string output;
  bool resume = false;
  bool followLinks = false;
  std::vector<std::string> dirs;
  bool help = false;
  bool version = false;
};

struct ParsedCommandLine {
  ReplayOptions options;
  std::string error;  // a usage error when not empty
};

ParsedCommandLine ParseReplayCommandLine(const std::vector<std::string>& arguments);

extern const char ReplayUsage[];

}  // namespace curves::replay
