#pragma once
// The program under test and where its fixed directory lies. The native build runs in a fresh
// working directory whose NORV/ is the fixed directory.

#include <string>
#include <vector>

#include "Process.h"

namespace curves::end_to_end {

struct Target {
  std::string name;                      // for test names
  std::vector<std::string> command;      // how to start it
  std::vector<std::string> environment;  // added to the environment
  std::string moduleName;                // what the failure report names
  std::string workDir;                   // working directory of the run
  std::string dataDir;                   // the fixed directory, with a trailing separator

  ProcessResult Run() const { return RunProcess(command, workDir, environment); }
};

// The targets this test run can reach (from the environment that CTest sets).
std::vector<Target> AvailableTargets();

// A fresh, empty fixed directory for one test (the old one and everything in it removed).
void ResetDataDirectory(Target& target);

}  // namespace curves::end_to_end
