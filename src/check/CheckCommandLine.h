#pragma once
// The command line of curves-check:
//   curves-check [--dump] [DIRECTORY]
//   curves-check --version | --help
// The first --help or --version ends the reading, as does the first argument refused.

#include <optional>
#include <string>
#include <vector>

#include "platform/DataDirectory.h"

namespace curves::check {

struct CheckOptions {
  bool dump = false;
  std::optional<std::string> directory;  // where a run would start; none: here
  bool help = false;
  bool version = false;
};

struct ParsedCheckCommandLine {
  CheckOptions options;
  std::string error;  // a usage error when not empty
};

// `fixedDirectory`: the build reads and writes an absolute data directory (C:\NORV\), so a
// DIRECTORY is refused.
ParsedCheckCommandLine ParseCheckCommandLine(const std::vector<std::string>& arguments,
                                             bool fixedDirectory);

// Whether this build's data directory is absolute.
inline constexpr bool FixedDataDirectory = CURVES_DATA_DIR[0] == '/' || CURVES_DATA_DIR[1] == ':';

extern const char CheckUsage[];

}  // namespace curves::check
