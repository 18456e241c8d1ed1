#pragma once
// The command line of curves-replay:
//   curves-replay [-j N] [--program PATH] [--report FILE.json] [--junit FILE.xml]
//                 [--shard K/N] DIR...
// An option's value follows it as the next argument, or after "=" (--report=r.json, -j8).

#include <optional>
#include <string>
#include <vector>

#include "replay/Shard.h"

namespace curves::replay {

struct ReplayOptions {
  unsigned jobs = 0;    // 0: as many as there are processors
  std::string program;  // empty: curves beside curves-replay
  std::string report;
  std::string junit;
  std::optional<Shard> shard;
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
