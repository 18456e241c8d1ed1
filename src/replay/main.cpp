// curves-replay: replays an archive of earlier runs with this program and says, data set by
// data set, whether the result files come out byte for byte the same; and merges the reports
// of the shards of one archive into one verdict.

#include <iostream>

#include "platform/Module.h"
#include "replay/Commands.h"
#include "runtime/NumericEnvironment.h"

using namespace curves::replay;

int main(int argc, char** argv) {
  curves::InitNumericEnvironment();
  ParsedCommandLine parsed =
      ParseReplayCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "curves-replay: " << parsed.error << '\n' << ReplayUsage;
    return ExitUsage;
  }
  const ReplayOptions& options = parsed.options;
  if (options.help) {
    std::cout << ReplayUsage;
    return 0;
  }
  if (options.version) {
    std::cout << "curves-replay " CURVES_VERSION "\n";
    return 0;
  }
  if (options.merge) return MergeCommand(options);
  char self[1024];
  curves::platform::ExecutablePath(self, sizeof self);
  return ReplayCommand(options, self);
}
